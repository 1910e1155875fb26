// The state file: what load() accepts and rejects, and what save() writes.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

#include "platform/fake/failing_files.h"
#include "platform/fake/recording_notifications.h"
#include "platform/json.h"
#include "platform/service.h"
#include "state/shared_state.h"
#include "state/state_json.h"
#include "support/hostile_items.h"
#include "support/temp_home.h"

namespace ov {
namespace {

using platform::Installed;
using platform::NotificationCenter;

constexpr const char* kMinimal =
    R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"uploads":[],"busy":[]})";

// A full state with every optional field set somewhere.
SharedState sample() {
  Song song{"/Demos/Rain.wav", "Rain.wav", 1700000000.25, "https://x/s/1", 1234, "abc",
            4294967295u};
  Song bare{"/Rain.wav", "Rain.wav", -0.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  Upload upload{
      "/Users/ann/Mu\u0301sic/a.wav", -5, 1.5e-300, "/Demos/a.wav", "https://x/u", 3e200, true};
  Upload plain{"/x/\"q\"\\\n\t\u0001.wav", 0, 0, "", "", 0, std::nullopt};
  return SharedState(true, true, {"/Demos", "/Démos/2024"}, std::vector<Text>{"/Final"},
                     {song, bare}, {upload, plain}, {"/busy.wav"}, "de");
}

void expectSameState(const SharedState& a, const SharedState& b) {
  EXPECT_EQ(a.signedIn, b.signedIn);
  EXPECT_EQ(a.pro, b.pro);
  EXPECT_EQ(a.folders, b.folders);
  EXPECT_EQ(a.finals, b.finals);
  EXPECT_EQ(a.songs, b.songs);
  EXPECT_EQ(a.uploads, b.uploads);
  EXPECT_EQ(a.busy, b.busy);
  EXPECT_EQ(a.lang, b.lang);
}

TEST(StateFile, ReadsEveryFieldAndKeepsOptionalsAbsent) {
  auto state = decodeState(R"({
    "signedIn": true, "pro": true, "folders": ["/a", "/b"], "finals": null, "lang": null,
    "songs": [{"path": "/a/s.wav", "name": "s.wav", "at": 5}],
    "uploads": [{"file": "/x.wav", "size": 1.0, "mtime": 2, "path": "/a/s.wav", "link": "l",
                 "at": 1e2, "extra": {"deep": [1, 2, {"k": null}]}}],
    "busy": ["/y.wav"], "unknown": [true]
  })");
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->signedIn);
  EXPECT_EQ(state->folders, (std::vector<Text>{"/a", "/b"}));
  EXPECT_FALSE(state->finals);
  EXPECT_FALSE(state->lang);
  ASSERT_EQ(state->songs.size(), 1u);
  EXPECT_EQ(state->songs[0].at, 5.0);
  EXPECT_FALSE(state->songs[0].link || state->songs[0].size || state->songs[0].sha ||
               state->songs[0].crc);
  ASSERT_EQ(state->uploads.size(), 1u);
  EXPECT_EQ(state->uploads[0].size, 1);
  EXPECT_EQ(state->uploads[0].at, 100.0);
  EXPECT_FALSE(state->uploads[0].stale);
  EXPECT_EQ(state->busy, std::vector<Text>{"/y.wav"});
}

TEST(StateFile, FinalsAbsentNullAndEmptyAreKeptApart) {
  auto absent = decodeState(kMinimal);
  auto empty = decodeState(
      R"({"signedIn":true,"pro":false,"folders":[],"finals":[],"songs":[],"uploads":[],"busy":[]})");
  ASSERT_TRUE(absent && empty);
  EXPECT_FALSE(absent->finals);
  ASSERT_TRUE(empty->finals);
  EXPECT_TRUE(empty->finals->empty());
}

// Each row breaks one rule; the whole text must be refused, and the reason
// must point at the place.
TEST(StateFile, OneViolationRejectsTheWholeFile) {
  const std::string song = R"("songs":[{"path":"/s","name":"s","at":1,"crc":CRC}])";
  const std::string upload =
      R"("uploads":[{"file":"/f","size":SIZE,"mtime":1,"path":"/p","link":"l","at":1}])";
  auto with = [](std::string text, const std::string& what, const std::string& value) {
    text.replace(text.find(what), what.size(), value);
    return text;
  };
  auto state = [&](const std::string& songs, const std::string& uploads) {
    return R"({"signedIn":true,"pro":false,"folders":[],)" + songs + "," + uploads +
           R"(,"busy":[]})";
  };
  const struct {
    std::string text;
    std::string where;
  } cases[] = {
      {R"({"signedIn":true,"folders":[],"songs":[],"uploads":[],"busy":[]})", "pro: missing"},
      {R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"uploads":[]})", "busy: missing"},
      {R"({"signedIn":null,"pro":false,"folders":[],"songs":[],"uploads":[],"busy":[]})",
       "signedIn: null"},
      {R"({"signedIn":1,"pro":false,"folders":[],"songs":[],"uploads":[],"busy":[]})",
       "signedIn: not true or false"},
      {R"({"signedIn":true,"pro":false,"folders":["/a",null],"songs":[],"uploads":[],"busy":[]})",
       "folders[1]: not a string"},
      {R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"uploads":[],"busy":[],"lang":5})",
       "lang: not a string"},
      {state(with(song, "CRC", "-1"), R"("uploads":[])"), "songs[0].crc: not a whole number"},
      {state(with(song, "CRC", "4294967296"), R"("uploads":[])"), "songs[0].crc: not a whole"},
      {state(with(song, "CRC", "1.5"), R"("uploads":[])"), "songs[0].crc: not a whole"},
      {state(R"("songs":[])", with(upload, "SIZE", "1.5")), "uploads[0].size: not a whole"},
      {state(R"("songs":[])", with(upload, "SIZE", "9223372036854775808")),
       "uploads[0].size: not a whole"},
      {state(R"("songs":[])", with(upload, "SIZE", "1e19")), "uploads[0].size: not a whole"},
      {state(R"("songs":[])", with(upload, "SIZE", "\"1\"")), "uploads[0].size: not a whole"},
      {state(R"("songs":[{"path":"/s","name":"s"}])", R"("uploads":[])"), "songs[0].at: missing"},
      {state(R"("songs":[7])", R"("uploads":[])"), "songs[0]: not an object"},
      {R"([1])", "(root): not an object"},
      {std::string(kMinimal) + "x", "not a valid JSON document"},
      {R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"uploads":[],"busy":[],"x":[1,}]})",
       "not a valid JSON document"},
      {"{\"signedIn\":true,\"pro\":false,\"folders\":[\"\xff\"],\"songs\":[],\"uploads\":[],"
       "\"busy\":[]}",
       "not a valid JSON document"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string where;
    EXPECT_FALSE(decodeState(cases[i].text, &where)) << "case " << i;
    EXPECT_TRUE(where.starts_with(cases[i].where)) << "case " << i << ": " << where;
  }
}

TEST(StateFile, WholeNumbersMayBeWrittenAsAnyIntegralNumber) {
  const struct {
    const char* size;
    std::int64_t expected;
  } cases[] = {{"1", 1},
               {"1.0", 1},
               {"1e2", 100},
               {"-0.0", 0},
               {"-9223372036854775808", INT64_MIN},
               {"9223372036854775807", INT64_MAX},
               {"-9.223372036854775808e18", INT64_MIN}};
  for (const auto& c : cases) {
    const std::string text =
        std::string(R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"busy":[],)") +
        R"("uploads":[{"file":"/f","size":)" + c.size +
        R"(,"mtime":1,"path":"/p","link":"l","at":1}]})";
    auto state = decodeState(text);
    ASSERT_TRUE(state) << c.size;
    EXPECT_EQ(state->uploads[0].size, c.expected) << c.size;
  }
}

// Integer literals beyond 64 bits are valid JSON, and writers print large
// doubles that way: a double field takes the nearest double, an unknown key
// ignores them, and only an integer field refuses them.
TEST(StateFile, LongIntegerLiteralsReadAsDoublesWhereADoubleIsWanted) {
  const std::string head = R"({"signedIn":true,"pro":false,"folders":[],"busy":[],)";
  auto upload = [&](const std::string& size, const std::string& mtime, const std::string& extra) {
    return head + R"("songs":[],"uploads":[{"file":"/f","size":)" + size + R"(,"mtime":)" + mtime +
           R"(,"path":"/p","link":"l","at":18446744073709551616)" + extra + "}]}";
  };
  auto read = decodeState(upload("1", "100000000000000000000", ""));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->uploads[0].mtime, 1e20);
  EXPECT_EQ(read->uploads[0].at, 18446744073709551616.0);
  EXPECT_TRUE(decodeState(upload("1", "1", R"(,"x":-100000000000000000000000)")));
  EXPECT_TRUE(decodeState(head + R"("songs":[],"uploads":[],"n":[1e400000000000000000000]})") ==
              std::nullopt);
  std::string where;
  EXPECT_FALSE(decodeState(upload("100000000000000000000", "1", ""), &where));
  EXPECT_EQ(where, "uploads[0].size: not a whole number that fits 64 bits");
  EXPECT_FALSE(decodeState(upload("-9223372036854775809", "1", ""), &where));
  EXPECT_EQ(where, "uploads[0].size: not a whole number that fits 64 bits");
}

// Numbers as JSON writes them, converted to the nearest double; a number
// beyond the doubles breaks the file, one below them is zero.  Each row is
// the `at` of a song.
TEST(StateFile, NumbersAreReadToTheNearestDouble) {
  const double refused = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* at;
    double expected;
  } cases[] = {
      {"0.1", 0.1},
      {"-0", -0.0},
      {"1602365705.96", 1602365705.96},
      {"9007199254740993", 9007199254740992.0},  // halfway: to even
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"1.0000000000000000000000000000000000001", 1.0},
      {"0.1000000000000000000001", 0.1},  // the reader before took it for about 0.000388
      {"0.333333333333333333333", 1.0 / 3},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"2.4703282292062327e-324", 0.0},  // just below half the least double
      {"1e-400", 0.0},
      {"1.7976931348623158e308", 1.7976931348623157e308},
      {"1E+2", 100.0},
      {"0e1000000000000000000", 0.0},  // an exponent of 19 digits
      {"1e-0000000000000000001", 0.1},
      {"1.7976931348623159e308", refused},
      {"1e400", refused},
      {"1e00000000000000000001", refused},  // 20 digits
      {"01", refused},
      {"1.", refused},
      {".5", refused},
      {"-", refused},
      {"1e", refused},
      {"+1", refused},
      {"0x10", refused},
  };
  for (const auto& c : cases) {
    const std::string text =
        std::string(R"({"signedIn":true,"pro":false,"folders":[],"uploads":[],"busy":[],)") +
        R"("songs":[{"path":"/s","name":"s","at":)" + c.at + "}]}";
    auto state = decodeState(text);
    if (std::isnan(c.expected)) {
      EXPECT_FALSE(state) << c.at;
      continue;
    }
    ASSERT_TRUE(state) << c.at;
    const double got = state->songs[0].at;
    EXPECT_EQ(std::memcmp(&got, &c.expected, sizeof got), 0) << c.at << " read as " << got;
  }
}

// A value nested deeper than any call stack could follow is read through a
// level at a time (the reader before this one overflowed its stack on a few
// hundred thousand levels), and cut short it is refused.
TEST(StateFile, DeepNestingInAnUnknownKeyIsReadThrough) {
  const std::string head = R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"uploads":[],)"
                           R"("busy":[],"x":)";
  constexpr std::size_t kDepth = 1'000'000;
  const std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
  EXPECT_TRUE(decodeState(head + deep + "}"));
  std::string where;
  EXPECT_FALSE(decodeState(head + deep.substr(1) + "}", &where));
  EXPECT_EQ(where, "not a valid JSON document in UTF-8");
}

// A text that is not JSON says so, though a rule broke before the place
// where it stops being JSON; a document that is JSON names the first rule
// broken in the order of the text.
TEST(StateFile, ATextThatIsNotJsonSaysSoFirst) {
  const struct {
    std::string text;
    std::string where;
  } cases[] = {
      {R"({"signedIn":1,"pro":false,"folders":[],"songs":[],"uploads":[],"busy":[)",
       "not a valid JSON document in UTF-8"},
      {R"({"signedIn":1,"pro":false,"folders":[],"songs":[],"uploads":[],"busy":[]} x)",
       "not a valid JSON document in UTF-8"},
      {"{\"signedIn\":1,\"pro\":false,\"folders\":[],\"songs\":[],\"uploads\":[],\"busy\":["
       "\"\xff\"]}",
       "not a valid JSON document in UTF-8"},
      {R"({"signedIn":1,"pro":null,"folders":[],"songs":[],"uploads":[],"busy":[]})",
       "signedIn: not true or false"},
      {R"({"pro":null,"signedIn":1,"folders":[],"songs":[],"uploads":[],"busy":[]})", "pro: null"},
      // JSON, with a number that the reader takes nowhere (an exponent of
      // more than 19 digits) in a field of whole numbers.
      {R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"busy":[],"uploads":[)"
       R"({"file":"/f","size":0e00000000000000000001,"mtime":1,"path":"/p","link":"l","at":1}]})",
       "uploads[0].size: not a whole number that fits 64 bits"},
  };
  for (const auto& c : cases) {
    std::string where;
    EXPECT_FALSE(decodeState(c.text, &where)) << c.text;
    EXPECT_EQ(where, c.where) << c.text;
  }
}

// Texts are decoded once, escapes and all (a common encoder writes every
// "/" as "\/"), and a key that repeats counts with its first value.
TEST(StateFile, EscapedTextsAndRepeatedKeys) {
  auto state = decodeState(
      R"({"signedIn":true,"pro":false,"folders":["\/a\/b","\u00e9\ud83c\udfb5\n"],"songs":[],)"
      R"("uploads":[{"file":"\/x.wav","size":1,"size":"two","mtime":1,"path":"\/p","link":"l",)"
      R"("at":1}],"busy":[],"lang":null,"lang":"de","\u0070ro":true})");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->folders, (std::vector<Text>{"/a/b", "\u00e9\U0001F3B5\n"}));
  EXPECT_EQ(state->uploads[0].file, "/x.wav");
  EXPECT_EQ(state->uploads[0].size, 1);
  EXPECT_FALSE(state->lang);
  EXPECT_FALSE(state->pro);
  // A key written with escapes is the same key; a bad escape anywhere is no
  // JSON at all.
  auto escapedKey = decodeState(
      R"({"\u0073ignedIn":true,"pro":false,"folders":[],"songs":[],"uploads":[],"busy":[]})");
  ASSERT_TRUE(escapedKey);
  EXPECT_TRUE(escapedKey->signedIn);
  EXPECT_FALSE(decodeState(
      R"({"signedIn":true,"pro":false,"folders":[],"songs":[],"uploads":[],"busy":[],"x":"\q"})"));
}

// Threads that read states at once take turns with the one parser: each
// gets its own document, escaped texts included, never a piece of another.
TEST(StateFile, ReadsOnSeveralThreadsEachGetTheirOwnState) {
  const std::string text = *encodeState(sample());
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // Odd threads read a state whose only difference is a text that
        // needs unescaping, so a mix-up of texts shows.
        const std::string mine = t % 2 ? R"({"signedIn":true,"pro":false,"folders":["\/t)" +
                                             std::to_string(t) +
                                             R"("],"songs":[],"uploads":[],"busy":[]})"
                                       : text;
        auto state = decodeState(mine);
        const bool right =
            state && (t % 2 ? state->folders == std::vector<Text>{"/t" + std::to_string(t)}
                            : state->uploads == sample().uploads);
        if (!right) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The reader reads in one pass and never builds a tree, so it must still see
// every byte: whatever it accepts of 20,000 damaged states is valid JSON to
// a parser that checks the whole document first (no literal here is long
// enough for the two to differ on integers).
TEST(StateFile, DamagedTextIsNeverTakenForAState) {
  const std::string good = *encodeState(sample());
  std::mt19937 random(7);
  const std::string alphabet = "{}[]:,\"\\ntrufalse0123456789.-eE /\x01\xc3\xa9";
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = good;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0:
          text[at] = alphabet[random() % alphabet.size()];
          break;
        case 1:
          text.erase(at, 1);
          break;
        default:
          text.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
      }
    }
    if (!decodeState(text)) continue;
    ++accepted;
    platform::json::Document document;
    EXPECT_TRUE(document.parse(text)) << text;
  }
  // Edits inside texts keep a state readable: the test saw both outcomes.
  EXPECT_GT(accepted, 100);
}

TEST(StateFile, LoadGivesTheEmptyStateForMissingOrBrokenFiles) {
  testing::TempHome home;
  auto missing = SharedState::load();
  EXPECT_FALSE(missing->signedIn);
  const std::string withoutPro =
      R"({"signedIn":true,"folders":["/a"],"songs":[],"uploads":[],"busy":[]})";
  testing::TempHome::write(home.container() / "state.json", withoutPro);
  auto broken = SharedState::load();
  EXPECT_FALSE(broken->signedIn);
  EXPECT_TRUE(broken->folders.empty());
  testing::TempHome::write(home.container() / "state.json", kMinimal);
  EXPECT_TRUE(SharedState::load()->signedIn);
}

// Only a regular file, or a link to one, is read: a FIFO would hang the
// reader and a device or a huge file would take its memory.
TEST(StateFile, LoadReadsOnlyARegularFileWithinTheLimit) {
  testing::TempHome home;
  const auto file = home.container() / "state.json";
  const auto elsewhere = testing::TempHome::write(home.path() / "elsewhere.json", kMinimal);
  std::filesystem::create_directories(home.container());
  std::filesystem::create_symlink(elsewhere, file);
  EXPECT_TRUE(SharedState::load()->signedIn);
  for (const auto& item : testing::hostileItems(std::uintmax_t{600} << 20)) {
    std::filesystem::remove_all(file);
    item.make(file);
    EXPECT_FALSE(SharedState::load()->signedIn) << item.name;
  }
}

TEST(StateFile, WriteSaysWhetherTheFileWasWrittenAndAnnouncesNothing) {
  testing::TempHome home;
  platform::fake::RecordingNotificationCenter center;
  platform::fake::FailingFileSystem files;
  Installed<NotificationCenter> installedCenter(center);
  Installed<platform::FileSystem> installedFiles(files);
  std::string why;
  EXPECT_TRUE(sample().write(&why));
  EXPECT_EQ(why, "");
  SharedState bad = sample();
  bad.songs[0].at = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(bad.write(&why));
  EXPECT_EQ(why, "a number in it is not finite");
  files.failWrite = true;
  EXPECT_FALSE(sample().write(&why));
  EXPECT_EQ(why, "failed on purpose");
  EXPECT_TRUE(center.posted.empty());
  expectSameState(*SharedState::load(), sample());
}

TEST(StateFile, SaveOfTheEmptyStateWritesTheSixRequiredKeys) {
  testing::TempHome home;
  platform::fake::RecordingNotificationCenter center;
  Installed<NotificationCenter> installed(center);
  SharedState().save();
  const std::string text = testing::TempHome::read(home.container() / "state.json");
  EXPECT_EQ(text,
            R"({"signedIn":false,"pro":false,"folders":[],"songs":[],"uploads":[],"busy":[]})");
  EXPECT_EQ(center.posted, std::vector<std::string>{"org.orvalune.app.changed"});
  expectSameState(*SharedState::load(), SharedState());
  // Only the owner may look into the container.
  EXPECT_EQ(std::filesystem::status(home.container()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_EQ(std::filesystem::status(home.container() / "state.json").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(StateFile, SaveThenLoadGivesEveryFieldBack) {
  testing::TempHome home;
  platform::fake::RecordingNotificationCenter center;
  Installed<NotificationCenter> installed(center);
  const SharedState state = sample();
  state.save();
  auto loaded = SharedState::load();
  expectSameState(*loaded, state);
  EXPECT_TRUE(std::signbit(loaded->songs[1].at));
}

TEST(StateFile, AStateThatCannotBeWrittenLeavesTheOldFileAndStillAnnounces) {
  testing::TempHome home;
  platform::fake::RecordingNotificationCenter center;
  Installed<NotificationCenter> installed(center);
  SharedState().save();
  const std::string before = testing::TempHome::read(home.container() / "state.json");
  SharedState bad = sample();
  bad.songs[0].at = std::numeric_limits<double>::infinity();
  bad.save();
  EXPECT_EQ(testing::TempHome::read(home.container() / "state.json"), before);
  EXPECT_EQ(center.posted.size(), 2u);
  bad.songs[0].at = std::nan("");
  EXPECT_FALSE(encodeState(bad));
}

TEST(StateFile, AFailedWriteIsIgnoredAndStillAnnounced) {
  testing::TempHome home;
  platform::fake::RecordingNotificationCenter center;
  platform::fake::FailingFileSystem files;
  files.failWrite = true;
  Installed<NotificationCenter> installedCenter(center);
  Installed<platform::FileSystem> installedFiles(files);
  sample().save();
  EXPECT_FALSE(std::filesystem::exists(home.container() / "state.json"));
  EXPECT_EQ(center.posted.size(), 1u);
  // The container was made, and nothing was left behind in it.
  EXPECT_TRUE(std::filesystem::is_empty(home.container()));
}

// Every finite double, whatever its magnitude, reads back to itself.
TEST(StateFile, DoublesSurviveTheRoundTripAcrossTheWholeRange) {
  std::mt19937_64 random(42);
  std::vector<double> values{0.0,
                             -0.0,
                             1.0,
                             0.1,
                             1e300,
                             -1e-300,
                             5e-324,
                             1.7976931348623157e308,
                             18446744073709551616.0,
                             9007199254740993.0,
                             123456789012345680000.0,
                             -9.2233720368547758e18};
  for (int i = 0; i < 20000; ++i) {
    double d;
    const std::uint64_t bits = random();
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) values.push_back(d);
  }
  SharedState state;
  for (double d : values) state.songs.push_back(Song{"/s", "s", d, {}, {}, {}, {}});
  auto text = encodeState(state);
  ASSERT_TRUE(text);
  auto back = decodeState(*text);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->songs.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double got = back->songs[i].at;
    EXPECT_EQ(std::memcmp(&got, &values[i], sizeof got), 0) << values[i];
  }
}

}  // namespace
}  // namespace ov
