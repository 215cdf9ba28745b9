// ScriptedQuestions: a QuestionSource for tests of plaxel-db's county query:
// the answers come from a list (then always no) or from a seeded draw, and
// every question asked is kept.
#ifndef PLAXEL_TESTING_SCRIPTED_QUESTIONS_H_
#define PLAXEL_TESTING_SCRIPTED_QUESTIONS_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "county/question_source.h"

namespace plaxel {

class ScriptedQuestions : public QuestionSource {
 public:
  ScriptedQuestions() = default;
  explicit ScriptedQuestions(std::vector<bool> answers) : listed_(std::move(answers)) {}
  // Answers by calling `draw` for each question.
  explicit ScriptedQuestions(std::function<bool()> draw) : draw_(std::move(draw)) {}

  // A terminal that cannot be opened: open() gives none, with this reason.
  void refuse(std::string why) { refusal_ = std::move(why); }

  std::unique_ptr<ReplacementQuestion> open(const Database&, std::string* why) override {
    if (!refusal_.empty()) {
      *why = refusal_;
      return nullptr;
    }
    return std::make_unique<Answer>(*this);
  }

  // Every answer given, in order, and the records of the words replaced.
  std::vector<bool> answers;
  std::vector<long> existing_records;

 private:
  class Answer : public ReplacementQuestion {
   public:
    explicit Answer(ScriptedQuestions& owner) : owner_(owner) {}
    bool replace(RecordFile&, long existing_record, const CountyRequest&) override {
      ScriptedQuestions& o = owner_;
      const std::size_t n = o.answers.size();
      const bool yes = o.draw_ ? o.draw_() : n < o.listed_.size() && o.listed_[n];
      o.answers.push_back(yes);
      o.existing_records.push_back(existing_record);
      return yes;
    }

   private:
    ScriptedQuestions& owner_;
  };

  std::vector<bool> listed_;
  std::function<bool()> draw_;
  std::string refusal_;
};

}  // namespace plaxel

#endif  // PLAXEL_TESTING_SCRIPTED_QUESTIONS_H_
