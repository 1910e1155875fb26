// The URL form of asks: what the writer produces byte for byte, what the
// reader accepts beyond it, and that the two agree on every ask.
#include <gtest/gtest.h>

#include <random>

#include "asks/ask.h"
#include "platform/url.h"

namespace ov {
namespace {

using Files = std::vector<std::string>;

// Names the case, for messages of failed rows.
std::string describe(const std::optional<Ask>& ask) { return ask ? ask->url() : "(nothing)"; }

TEST(AskUrl, WriterGivesTheDocumentedForm) {
  const struct {
    Ask ask;
    const char* url;
  } cases[] = {
      {Ask::upload({"/Users/ann/a.wav", "/Users/ann/b.wav"}, "/Demos"),
       "orvalune://upload?to=/Demos&f=/Users/ann/a.wav&f=/Users/ann/b.wav"},
      {Ask::upload({"/x/a.wav"}, ""), "orvalune://upload?to=&f=/x/a.wav"},
      {Ask::version("/x/Rain 2.wav", "/Demos/Rain.wav"),
       "orvalune://version?f=/x/Rain%202.wav&song=/Demos/Rain.wav"},
      {Ask::pick("/x/a.wav"), "orvalune://pick?f=/x/a.wav"},
      {Ask::newFolder({"/x/a.wav"}, true), "orvalune://newfolder?final=1&f=/x/a.wav"},
      {Ask::newFolder({}, false), "orvalune://newfolder"},
      {Ask::signIn(), "orvalune://signin"},
      // Beyond the examples: empty values keep their "=", "to" is always
      // there, "final" only when set, duplicates and empty files each count.
      {Ask::upload({}, ""), "orvalune://upload?to="},
      {Ask::newFolder({}, true), "orvalune://newfolder?final=1"},
      {Ask::newFolder({"", "/a", "/a"}, false), "orvalune://newfolder?f=&f=/a&f=/a"},
      {Ask::version("", ""), "orvalune://version?f=&song="},
      {Ask::copy("/a+b c&d=e#f%g?h"), "orvalune://copy?f=/a%2Bb%20c%26d%3De%23f%25g?h"},
      {Ask::pick("/M\u00fcsik/x\ny"), "orvalune://pick?f=/M%C3%BCsik/x%0Ay"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.ask.url(), c.url) << c.url;
}

TEST(AskUrl, EveryAskReadsBackFromItsUrl) {
  const std::string awkward[] = {
      "",
      " ",
      "/x/Rain 2.wav",
      "a+b",
      "+",
      "&",
      "=",
      "#",
      "%",
      "%41",
      "%zz",
      "f=/x&f=/y",
      "a=b&to=c#d",
      "line\nbreak\r\n",
      "tab\there",
      "/M\u00fcsik/\u00c9t\u00e9 \u65e5\u672c \u2713.wav",
      "Mu\u0301sic",
      "?/:@!$'()*,;",
      "\"<>[]\\^`{|}",
      "../state.json",
      std::string("nul\0byte", 8),
  };
  std::vector<Ask> asks{Ask::signIn(), Ask::upload({}, ""), Ask::newFolder({}, false),
                        Ask::newFolder({}, true)};
  for (const std::string& t : awkward) {
    asks.push_back(Ask::upload({t, t, "", "/plain.wav"}, t));
    asks.push_back(Ask::upload({t}, ""));
    asks.push_back(Ask::version(t, t));
    asks.push_back(Ask::version("/a.wav", t));
    asks.push_back(Ask::pick(t));
    asks.push_back(Ask::copy(t));
    asks.push_back(Ask::newFolder({t, "", t}, true));
    asks.push_back(Ask::newFolder({t}, false));
  }
  for (const Ask& ask : asks) {
    const std::string url = ask.url();
    // Only a strict URL reads, so this also shows the text is one.
    EXPECT_EQ(Ask::read(url), ask) << url;
  }
}

TEST(AskUrl, ReaderIsLenientAboutItems) {
  const struct {
    const char* url;
    Ask ask;
  } cases[] = {
      // Missing items read as empty texts.
      {"orvalune://upload?f=/a.wav", Ask::upload({"/a.wav"}, "")},
      {"orvalune://upload", Ask::upload({}, "")},
      {"orvalune://upload?", Ask::upload({}, "")},
      {"orvalune://version?song=/s", Ask::version("", "/s")},
      {"orvalune://version", Ask::version("", "")},
      {"orvalune://pick", Ask::pick("")},
      // A bare "f" is no file in a list, but a first bare "f" empties a
      // single file even when a later one has a value.
      {"orvalune://upload?f&f=/a.wav&f=", Ask::upload({"/a.wav", ""}, "")},
      {"orvalune://version?f&f=/b&song=/s", Ask::version("", "/s")},
      {"orvalune://pick?f&f=/b", Ask::pick("")},
      {"orvalune://upload?to&to=/B", Ask::upload({}, "")},
      // Only the first of repeated single items counts.
      {"orvalune://version?f=/a&f=/b&song=/s&song=/t", Ask::version("/a", "/s")},
      {"orvalune://copy?f=/a&f=/b", Ask::copy("/a")},
      {"orvalune://upload?to=/A&f=/x&to=/B", Ask::upload({"/x"}, "/A")},
      // "final" is set by the text "1" alone.
      {"orvalune://newfolder?final=true&f=/a.wav", Ask::newFolder({"/a.wav"}, false)},
      {"orvalune://newfolder?final=0", Ask::newFolder({}, false)},
      {"orvalune://newfolder?final", Ask::newFolder({}, false)},
      {"orvalune://newfolder?final=0&final=1", Ask::newFolder({}, false)},
      {"orvalune://newfolder?f=/a&final=%31", Ask::newFolder({"/a"}, true)},
      // Other items, the item order, a path and a fragment are ignored.
      {"orvalune://signin?x=1", Ask::signIn()},
      {"orvalune://copy?z=9&f=/a&zz", Ask::copy("/a")},
      {"orvalune://version?song=/s&f=/a", Ask::version("/a", "/s")},
      {"orvalune://copy/extra?f=/a#f=/b", Ask::copy("/a")},
      // Names and values are decoded, a "+" stays a plus sign, and the host
      // is compared decoded.
      {"orvalune://copy?f=a+b%2Bc%20d", Ask::copy("a+b+c d")},
      {"orvalune://copy?f=a=b", Ask::copy("a=b")},
      {"orvalune://copy?%66=/a", Ask::copy("/a")},
      {"orvalune://sign%69n", Ask::signIn()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ask::read(c.url), c.ask) << c.url << " gave " << describe(Ask::read(c.url));
  }
}

TEST(AskUrl, ReaderRefusesWhatIsNoAskUrl) {
  const std::string refused[] = {
      // Other schemes, also in other letter case.
      "Orvalune://upload?f=/a",
      "ORVALUNE://signin",
      "https://upload?f=/a",
      "file:///upload",
      // Host words are lower case; other hosts are no asks.
      "orvalune://Upload?f=/a",
      "orvalune://newFolder",
      "orvalune://signIn",
      "orvalune://SIGNIN",
      "orvalune://run?id=0C4A1B9E-5D2F-4E61-9A3B-7F0D2C8E6B15",
      "orvalune://uploads",
      // No host, or an empty one.
      "orvalune:upload",
      "orvalune:",
      "orvalune:///upload",
      "orvalune://",
      "orvalune://?f=/a",
      // Not a URL at all.
      "",
      "upload",
      "//upload",
      "orvalune//upload",
      "orvalune://copy?f=a b",
      "orvalune://copy?f=a\nb",
      "orvalune://signin\n",
      " orvalune://signin",
      "orvalune://copy?f=\xc3\xa4",
      "orvalune://copy?f=\xff",
      "orvalune://copy?f=%zz",
      "orvalune://signin?%",
      "orvalune://copy?f=a#b#c",
      "orvalune://copy?f=[a]",
      std::string("orvalune://signin\0", 18),
  };
  for (const std::string& url : refused) {
    EXPECT_FALSE(Ask::read(url)) << url << " gave " << describe(Ask::read(url));
  }
}

// Random texts and damaged ask URLs: the reader gives an ask or nothing, and
// whatever ask it gives is one that its own URL gives back.
TEST(AskUrl, ReaderSurvivesAnyInput) {
  std::mt19937 random(11);
  const std::string seeds[] = {Ask::upload({"/a b.wav", "/c"}, "/D").url(),
                               Ask::version("/x", "/y").url(), Ask::newFolder({"/a"}, true).url(),
                               Ask::signIn().url(), "orvalune://copy?f=%41"};
  static constexpr char kPieces[] = "%&=+#?/:@[]f to song final 1 \n\xff\xc3\x00";
  for (int round = 0; round < 20000; ++round) {
    std::string text = seeds[random() % std::size(seeds)];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
      const char piece =
          random() % 3 ? kPieces[random() % (sizeof kPieces - 1)] : static_cast<char>(random());
      const auto edit = random() % 3;
      if (edit == 0) {
        text.insert(at, 1, piece);
      } else if (at < text.size()) {
        if (edit == 1)
          text.erase(at, 1);
        else
          text[at] = piece;
      }
    }
    const auto ask = Ask::read(text);
    if (ask) {
      ASSERT_EQ(Ask::read(ask->url()), ask) << text;
    }
  }
}

}  // namespace
}  // namespace ov
