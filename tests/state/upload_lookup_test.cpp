// The upload lookups.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>

#include "platform/file_url.h"
#include "state/shared_state.h"
#include "state/state_json.h"
#include "state/upload_index.h"
#include "support/temp_home.h"

namespace ov {
namespace {

using platform::FileUrl;

// Builds a record from just what a lookup test varies. The parameter order differs from the
// record's: the link goes fifth, after a fixed "/p", and size and mtime go second and third. They
// default to 0, which suits lookups by path alone; tests that compare a record with a real file
// must pass both.
Upload entry(std::string file, std::string link, std::optional<bool> stale = std::nullopt,
             std::int64_t size = 0, double mtime = 0) {
  return Upload{std::move(file), size, mtime, "/p", std::move(link), 0, stale};
}

// Keeps the given order, which the tests rely on: a later record for a path stands for a later
// upload.
SharedState withUploads(std::vector<Upload> uploads) {
  SharedState state;
  state.uploads.assign(uploads.begin(), uploads.end());
  return state;
}

// The link of the entry a lookup found, or "-" for none.
std::string linkOf(const std::optional<Upload>& upload) {
  return upload ? upload->link.str() : "-";
}

// Each row asks for /M/a.wav in both ways. With "1" followed by a stale "2", onOrvalune goes back
// to "1", while the lookup by path still answers "2". An explicit false for stale counts like an
// unset one, and a name differing only in case finds nothing.
TEST(UploadLookup, TheLastEntryWinsAndStaleOnesArePassedOver) {
  const struct {
    std::vector<Upload> uploads;
    const char* onOrvalune;
    const char* at;
  } cases[] = {
      {{}, "-", "-"},
      {{entry("/M/a.wav", "1"), entry("/M/a.wav", "2")}, "2", "2"},
      {{entry("/M/a.wav", "1"), entry("/M/a.wav", "2", true)}, "1", "2"},
      {{entry("/M/a.wav", "1", true), entry("/M/a.wav", "2", true)}, "-", "2"},
      {{entry("/M/a.wav", "1", false), entry("/M/b.wav", "2")}, "1", "1"},
      {{entry("/M/A.wav", "1")}, "-", "-"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const SharedState state = withUploads(cases[i].uploads);
    EXPECT_EQ(linkOf(state.onOrvalune(FileUrl::fromPath("/M/a.wav"))), cases[i].onOrvalune)
        << "case " << i;
    // The string_view picks the overload that goes by path alone. The one taking a FileUrl also
    // compares the file on disk, and no /M/a.wav is made here.
    EXPECT_EQ(linkOf(state.upload(std::string_view("/M/a.wav"))), cases[i].at) << "case " << i;
  }
}

// The accented rows cross the two Unicode spellings: the URL's %C3%A9 is a single code point,
// while the record holds e followed by U+0301, and the reverse for the other name. Case still
// counts, so /music does not find /Music.
TEST(UploadLookup, OnOrvaluneStandardisesTheUrlAndComparesCanonically) {
  const SharedState state =
      withUploads({entry("/Music/demo.wav", "plain"), entry("/Music/Cafe\u0301.wav", "decomposed"),
                   entry("/Music/\u00c9t\u00e9.wav", "precomposed")});
  const struct {
    const char* url;
    const char* link;
  } cases[] = {
      {"file:///Music/./demo.wav", "plain"},
      {"file:///Music/x/../demo.wav", "plain"},
      {"file:///Music//demo.wav", "plain"},
      {"file:///Music/Caf%C3%A9.wav", "decomposed"},
      {"file:///Music/E%CC%81te%CC%81.wav", "precomposed"},
      {"file:///music/demo.wav", "-"},
      {"file:///Music/demo.wav/", "plain"},
  };
  for (const auto& c : cases) {
    auto url = FileUrl::parse(c.url);
    // Stops the test here, since the next line dereferences the parsed URL.
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(linkOf(state.onOrvalune(*url)), c.link) << c.url;
  }
}

// A trailing slash is dropped, but "/./" stays as written and so misses the record, unlike in
// onOrvalune, which standardises first.
TEST(UploadLookup, UploadAtTakesThePathAsAFilePath) {
  const SharedState state = withUploads({entry("/Music/demo.wav", "1")});
  EXPECT_EQ(linkOf(state.upload(std::string_view("/Music/demo.wav/"))), "1");
  EXPECT_EQ(linkOf(state.upload(std::string_view("/Music/./demo.wav"))), "-");
}

// The reader of the state file builds the index as it reads, from what it
// saw of each path; a copy of the state builds it again from the records.
// Both must answer every lookup alike, and list the same confirmed files by
// folder, over paths of every awkward kind.
TEST(UploadLookup, TheIndexReadWithTheFileIsTheIndexOfItsRecords) {
  const std::vector<std::string> files = {
      "/M/a.wav",
      "/M/a.wav",
      "/M/./b.wav",
      "/M//c.wav",
      "/M/x/../d.wav",
      "/M/.hidden.wav",
      "/.M/e.wav",
      "/M/..f.wav",
      "/M/g.",
      "/M/",
      "relative.wav",
      "/M/Cafe\u0301.wav",
      "/M/Caf\u00e9.wav",
      "/Mu\u0301sic/h.wav",
      "/M\u00fcsic/i.wav",
      "/",
      "//j.wav",
      "/k.wav",
      "/M/\u4e00\u0301.wav",
      "/M/\u1ea1\u0302.wav",
      "/M/A\u030a\u0301.wav",
      "/M/a.wav",
  };
  SharedState built;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The link is the record's position, so a differing answer shows which record each index
    // chose. Positions 1, 4, 7 and so on are stale: /M/a.wav stands at 0, 1 and 21, and only 1 is
    // stale, so onOrvalune should give "21".
    built.uploads.push_back(entry(files[i], std::to_string(i), i % 3 == 1));
  }
  const auto read = decodeState(*encodeState(built));
  ASSERT_TRUE(read);
  const SharedState copy(*read);  // nothing derived: its index comes from the records
  std::vector<std::string> asked = files;
  // Mostly standardised spellings of paths listed in another form, such as /M/b.wav for
  // /M/./b.wav. /d.wav matches no record, and /M/d.wav has only a stale one.
  for (const char* extra : {"/M/b.wav", "/M/c.wav", "/d.wav", "/M/d.wav", "/M/Caf\u00e9.wav"}) {
    asked.push_back(extra);
  }
  for (const auto& path : asked) {
    const auto url = FileUrl::fromPath(path);
    EXPECT_EQ(linkOf(read->onOrvalune(url)), linkOf(copy.onOrvalune(url))) << path;
    EXPECT_EQ(linkOf(read->upload(std::string_view(path))),
              linkOf(copy.upload(std::string_view(path))))
        << path;
    // Standardising comes first, so that /M/x/../d.wav asks about /M and not about a folder ending
    // in "..".
    const FileUrl folder = url.standardized().deletingLastPathComponent();
    std::vector<std::string_view> inRead, inCopy;
    read->derived<UploadIndex>().confirmedIn(read->uploads, {folder}, inRead);
    copy.derived<UploadIndex>().confirmedIn(copy.uploads, {folder}, inCopy);
    // The order of the listing is not compared, but repeats are, as none are removed here.
    std::sort(inRead.begin(), inRead.end());
    std::sort(inCopy.begin(), inCopy.end());
    EXPECT_EQ(inRead, inCopy) << folder.text();
  }
  // And a folder lists what onOrvalune confirms there, the folders of a
  // single question kept apart.
  std::vector<std::string_view> found;
  // No record lies in /Elsewhere, so asking for both folders at once must give the files of /M
  // alone.
  read->derived<UploadIndex>().confirmedIn(
      read->uploads, {FileUrl::fromPath("/M", true), FileUrl::fromPath("/Elsewhere", true)}, found);
  std::vector<std::string> confirmed(found.begin(), found.end());
  std::sort(confirmed.begin(), confirmed.end());
  // Removing repeats works only on sorted text. Both sides are reduced this way because /M/a.wav
  // has several records.
  confirmed.erase(std::unique(confirmed.begin(), confirmed.end()), confirmed.end());
  std::vector<std::string> expected;
  for (const auto& path : files) {
    const auto url = FileUrl::fromPath(path).standardized();
    // Derives the expected list through the other lookup, path by path. /M/x/../d.wav standardises
    // into /M, yet is left out because its only record is stale.
    if (url.deletingLastPathComponent() == FileUrl::fromPath("/M", true) && read->onOrvalune(url)) {
      expected.emplace_back(url.decodedPath());
    }
  }
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  EXPECT_EQ(confirmed, expected);
}

// Works on real files, because these lookups read size and modification time from the disk. The
// files lie in the temporary home and go with it.
class OnDisk : public ::testing::Test {
 protected:
  // A file with a known size and modification time.
  std::string file(const std::string& name, const std::string& bytes, std::int64_t seconds,
                   long nanos) {
    const auto path = testing::TempHome::write(home.path() / name, bytes);
    // Set after the bytes are written, since writing would move the modification time to the
    // present. The first element is the access time, the second the modification time.
    timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path.string();
  }
  testing::TempHome home;
};

// The file's time ends in .5, so both edges can be tried: 0.999 seconds off still matches, exactly
// 1 second off does not, in either direction. A NaN time matches nothing.
TEST_F(OnDisk, MatchesComparesSizeExactlyAndTimeWithinASecond) {
  const std::string path = file("a.wav", "12345", 1'700'000'000, 500'000'000);
  const FileUrl url = FileUrl::fromPath(path);
  const struct {
    std::int64_t size;
    double mtime;
    bool matches;
  } cases[] = {
      {5, 1'700'000'000.5, true},  {5, 1'700'000'001.499, true}, {5, 1'699'999'999.501, true},
      {5, 1'700'000'001.5, false}, {5, 1'699'999'999.5, false},  {4, 1'700'000'000.5, false},
      {6, 1'700'000'000.5, false}, {5, std::nan(""), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entry(path, "x", std::nullopt, c.size, c.mtime).matches(url), c.matches)
        << c.size << " " << c.mtime;
  }
  // The unstandardised path of the URL must be the entry's own.
  auto dotted = FileUrl::parse("file://" + home.path().string() + "/./a.wav");
  ASSERT_TRUE(dotted);
  // Size and time both fit the file, so only the spelling of the path can make this false.
  EXPECT_FALSE(entry(path, "x", std::nullopt, 5, 1'700'000'000.5).matches(*dotted));
}

// From the end, "other" has a different path and "changed" records 9 bytes where the file has 5,
// which leaves "old". Once the file is removed there is nothing to compare with, and the same
// records give no answer.
TEST_F(OnDisk, UploadForGoesBackPastEntriesThatNoLongerMatch) {
  const std::string path = file("a.wav", "12345", 1'700'000'000, 0);
  const SharedState state = withUploads({
      entry(path, "old", std::nullopt, 5, 1'700'000'000),
      entry(path, "changed", std::nullopt, 9, 1'700'000'000),
      entry(path + ".other", "other", std::nullopt, 5, 1'700'000'000),
  });
  EXPECT_EQ(linkOf(state.upload(FileUrl::fromPath(path))), "old");
  std::filesystem::remove(path);
  EXPECT_EQ(linkOf(state.upload(FileUrl::fromPath(path))), "-");
}

// Size 3 and the set time belong to the target; the link has its own. The path is still compared
// as written, so a record made under the link's name does not match the target's URL, though both
// lead to the same file.
TEST_F(OnDisk, MatchesReadsTheTargetOfALink) {
  const std::string target = file("target.wav", "123", 1'700'000'000, 0);
  const std::string link = (home.path() / "link.wav").string();
  std::filesystem::create_symlink(target, link);
  EXPECT_TRUE(entry(link, "x", std::nullopt, 3, 1'700'000'000).matches(FileUrl::fromPath(link)));
  EXPECT_FALSE(entry(link, "x", std::nullopt, 3, 1'700'000'000).matches(FileUrl::fromPath(target)));
}

}  // namespace
}  // namespace ov
