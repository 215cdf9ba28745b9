/*
 * Checks that MemoryFileSystem gives the expected codes, bytes and path forms without touching a
 * disk. Files come into being through set_contents or a read-write open, are changed through File
 * handles, and are read back through contents() or a second handle, so both routes must see the
 * same bytes. Many steps spell a path differently from the step before, which makes them check
 * name matching as well. Each test builds its own file system, so no file or access setting
 * carries over to another.
 */
#include "testing/memory_file_system.h"

#include <gtest/gtest.h>

#include "platform/failure.h"

namespace plaxel {
namespace {

// Reads up to `count` bytes and trims the string to the number read_at reports. The fillers expose
// a read that returns 0 without doing its work: an unset `done` would leave a string of 99 bytes,
// and unwritten bytes would show as question marks.
std::string read_all(File& file, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '?');
  std::size_t done = 99;
  EXPECT_EQ(file.read_at(offset, bytes.data(), count, &done), 0);
  bytes.resize(done);
  return bytes;
}

TEST(MemoryFileSystemTest, ReadingAMissingFileFailsAndCreatesNothingWhileReadWriteCreatesIt) {
  MemoryFileSystem fs;
  std::unique_ptr<File> file;
  EXPECT_EQ(fs.open("C:\\PAF\\NAME2.DAT", OpenMode::kReadOnly, &file), code::kFileNotFound);
  EXPECT_EQ(file, nullptr);
  EXPECT_FALSE(fs.exists("C:\\PAF\\NAME2.DAT"));

  ASSERT_EQ(fs.open("C:\\PAF\\NAME2.DAT", OpenMode::kReadWrite, &file), 0);
  // Starts at a value other than 0, so the length of the new file has to come from size().
  std::uint64_t length = 7;
  EXPECT_EQ(file->size(&length), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(fs.exists("C:\\PAF\\NAME2.DAT"));
  EXPECT_EQ(fs.open("C:\\PAF\\NAME2.DAT", OpenMode::kReadOnly, &file), 0);
}

TEST(MemoryFileSystemTest, SeparatorsAndLetterCaseDoNotMatterButEveryOtherByteDoes) {
  MemoryFileSystem fs;
  fs.set_contents("C:\\PAF\\INDIV2.DAT", "abc");
  // The third spelling doubles and mixes the separators, so a run of them must count as one.
  for (const char* same : {"c:\\paf\\indiv2.dat", "C:/PAF/INDIV2.DAT", "C:\\\\PAF//Indiv2.dat"}) {
    EXPECT_EQ(fs.contents(same), "abc") << same;
  }
  // Near misses: a longer directory name, a name one letter short, another drive, and a trailing
  // space, which must not be trimmed.
  for (const char* other : {"C:\\PAF2\\INDIV2.DAT", "C:\\PAF\\INDIV2.DA", "D:\\PAF\\INDIV2.DAT",
                            "C:\\PAF\\INDIV2.DAT "}) {
    EXPECT_FALSE(fs.exists(other)) << other;
  }
}

TEST(MemoryFileSystemTest, AccentedLettersMatchInEitherCase) {
  MemoryFileSystem fs;
  fs.set_contents("C:\\Généalogie\\NAME2.DAT", "words");
  EXPECT_EQ(fs.contents("c:\\GÉNÉALOGIE\\name2.dat"), "words");
  // Only case is folded: a plain e remains a different letter from an accented one.
  EXPECT_FALSE(fs.exists("C:\\Genealogie\\NAME2.DAT"));
}

// Each access against each open and check_writable, with the file there and
// without it.
TEST(MemoryFileSystemTest, AnAccessMakesOpensAndChecksFailAsTheDiskWould) {
  using Access = MemoryFileSystem::Access;
  constexpr int k53 = code::kFileNotFound;
  constexpr int k75 = code::kPathFileAccess;
  // One row gives the codes expected from the three opens and the check. With kReadOnly and no
  // file, for example, both reading opens give 53 because nothing is there, but the read-write
  // open gives 75 because creating the file is refused.
  struct Case {
    Access access;
    bool there;
    int read_only, read_shared, read_write, check;
  } cases[] = {
      {Access::kReadWrite, true, 0, 0, 0, 0},        {Access::kReadWrite, false, k53, k53, 0, 0},
      {Access::kReadOnly, true, 0, 0, k75, k75},     {Access::kReadOnly, false, k53, k53, k75, k75},
      {Access::kNotAFile, true, k53, k53, k53, k53}, {Access::kNotAFile, false, k53, k53, k53, k53},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    if (c.there) fs.set_contents("C:\\PAF\\MARR2.DAT", "bytes");
    fs.set_access("c:/paf/marr2.dat", c.access);
    const std::string what = std::to_string(static_cast<int>(c.access)) + (c.there ? " there" : "");
    std::unique_ptr<File> file;
    EXPECT_EQ(fs.open("C:\\PAF\\MARR2.DAT", OpenMode::kReadOnly, &file), c.read_only) << what;
    EXPECT_EQ(fs.open("C:\\PAF\\MARR2.DAT", OpenMode::kReadShared, &file), c.read_shared) << what;
    // Drops any handle left by the reading opens, so a non-null pointer after the read-write open
    // can only come from that open.
    file.reset();
    EXPECT_EQ(fs.check_writable("C:\\PAF\\MARR2.DAT"), c.check) << what;
    // Must come before the read-write open, which creates the missing file under kReadWrite and
    // would hide a check that had created it.
    EXPECT_EQ(fs.exists("C:\\PAF\\MARR2.DAT"), c.there) << what << ": the check created it";
    EXPECT_EQ(fs.open("C:\\PAF\\MARR2.DAT", OpenMode::kReadWrite, &file), c.read_write) << what;
    EXPECT_EQ(file != nullptr, c.read_write == 0) << what;
    // Other paths keep the access every path has at first.
    EXPECT_EQ(fs.check_writable("C:\\PAF\\NAME2.DAT"), 0) << what;
  }
  // A later set_access replaces the earlier one for the same path.
  MemoryFileSystem fs;
  fs.set_access("A.DAT", Access::kReadOnly);
  fs.set_access("A.DAT", Access::kReadWrite);
  EXPECT_EQ(fs.check_writable("A.DAT"), 0);
}

TEST(MemoryFileSystemTest, ReadsEndWithTheFileAndWritesOverwriteAppendOrLeaveAZeroGap) {
  MemoryFileSystem fs;
  fs.set_contents("A.DAT", "0123456789");
  std::unique_ptr<File> file;
  ASSERT_EQ(fs.open("a.dat", OpenMode::kReadWrite, &file), 0);
  EXPECT_EQ(read_all(*file, 2, 3), "234");
  EXPECT_EQ(read_all(*file, 8, 5), "89");  // fewer bytes when the file ends first
  EXPECT_EQ(read_all(*file, 10, 4), "");
  // Reading at the end or far beyond it is no failure: read_all expects code 0 and gets no bytes.
  EXPECT_EQ(read_all(*file, 1000, 4), "");

  ASSERT_EQ(file->write_at(3, "xy", 2), 0);
  EXPECT_EQ(fs.contents("A.DAT"), "012xy56789");
  // Offset 9 holds the last of 10 bytes, so the first Z replaces it and the other two lengthen the
  // file to 12.
  ASSERT_EQ(file->write_at(9, "ZZZ", 3), 0);
  EXPECT_EQ(fs.contents("A.DAT"), "012xy5678ZZZ");
  ASSERT_EQ(file->write_at(14, "!", 1), 0);
  // The write at 14 leaves bytes 12 and 13 as zeros. The explicit length of 15 is needed because a
  // string built from the bare literal would end at the first zero.
  EXPECT_EQ(fs.contents("A.DAT"), std::string("012xy5678ZZZ\0\0!", 15));
  EXPECT_EQ(file->sync(), 0);

  ASSERT_EQ(file->truncate(5), 0);
  EXPECT_EQ(fs.contents("A.DAT"), "012xy");
  ASSERT_EQ(file->truncate(50), 0);  // never lengthens
  EXPECT_EQ(fs.contents("A.DAT"), "012xy");
}

TEST(MemoryFileSystemTest, EveryDirectoryExistsAndAPathIsItsOwnCanonicalForm) {
  MemoryFileSystem fs;
  EXPECT_EQ(fs.create_directories("C:\\STATE\\plaxel"), 0);
  std::string one, two;
  ASSERT_EQ(fs.canonical_path("c:\\paf\\", &one), 0);
  ASSERT_EQ(fs.canonical_path("C:/PAF", &two), 0);
  // The directory comes back in lower case, with forward slashes and no trailing separator.
  EXPECT_EQ(one, "c:/paf");
  EXPECT_EQ(two, one);
  // A file's own name stays as it was made, whichever case reaches it.
  fs.set_contents("C:\\PAF\\INDIV2.DAT", "");
  std::unique_ptr<File> made;
  ASSERT_EQ(fs.open("c:/paf/Marr2.Dat", OpenMode::kReadWrite, &made), 0);
  ASSERT_EQ(fs.canonical_path("c:\\Paf\\indiv2.dat", &one), 0);
  EXPECT_EQ(one, "c:/paf/INDIV2.DAT");
  ASSERT_EQ(fs.canonical_path("C:\\PAF\\MARR2.DAT", &two), 0);
  EXPECT_EQ(two, "c:/paf/Marr2.Dat");
}

TEST(MemoryFileSystemTest, OpenFilesShareTheirBytesWithEachOtherAndWithSetContents) {
  MemoryFileSystem fs;
  std::unique_ptr<File> one, two;
  ASSERT_EQ(fs.open("N.DAT", OpenMode::kReadWrite, &one), 0);
  ASSERT_EQ(fs.open("n.dat", OpenMode::kReadOnly, &two), 0);
  ASSERT_EQ(one->write_at(0, "word", 4), 0);
  EXPECT_EQ(read_all(*two, 0, 10), "word");
  // Replacing the contents reaches handles that are already open. The handle reads just the 3 new
  // bytes, with nothing left of the longer text.
  fs.set_contents("N.DAT", "new");
  EXPECT_EQ(read_all(*one, 0, 10), "new");
}

}  // namespace
}  // namespace plaxel
