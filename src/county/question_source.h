// QuestionSource: where the county pass's replacement query is asked when it
// is not the dialogue's own console (plaxel-db's --policy ask), so that the
// command line and its tests can each give their own.
#ifndef PLAXEL_COUNTY_QUESTION_SOURCE_H_
#define PLAXEL_COUNTY_QUESTION_SOURCE_H_

#include <memory>
#include <string>

#include "county/county_pass.h"
#include "database/database.h"

namespace plaxel {

class QuestionSource {
 public:
  virtual ~QuestionSource() = default;
  // A question for the passes over `db` (which tells the record in hand), or
  // null with the reason in *why when there is nowhere to ask.
  virtual std::unique_ptr<ReplacementQuestion> open(const Database& db, std::string* why) = 0;
};

}  // namespace plaxel

#endif  // PLAXEL_COUNTY_QUESTION_SOURCE_H_
