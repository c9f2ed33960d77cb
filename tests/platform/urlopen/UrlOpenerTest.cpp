// Opening links: only https reaches the system, everything is remembered for the trace.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Log.h"
#include "platform/net/UrlOpener.h"

namespace rut {
namespace {

// Feeds links to UrlOpener and checks its answer, its record of the last link, the log lines it
// writes and what the system opener receives. A link is judged first, and only an allowed one goes
// on to the opener, if one is set. That state is static, so the fixture clears it around each
// test.
class UrlOpenerTest : public testing::Test {
protected:
    UrlOpenerTest() { UrlOpener::reset(); }
    ~UrlOpenerTest() override {
        // An opener set by a test may hold references to that test's locals, which are gone by
        // now, so it is dropped here.
        UrlOpener::setSystemOpener({});
        UrlOpener::reset();
    }
};

// A link from outside reaches the log quoted, escaped and cut: a 100 KB link is one short line,
// and a newline in it cannot start a line of its own.
TEST_F(UrlOpenerTest, ARefusedLinkIsLoggedQuotedEscapedAndCut) {
    struct Case {
        std::string url;
        std::string said;
    };
    // The first link is 11 + 100000 = 100011 bytes, and the log still gives that full length after
    // the cut. In the raw strings \n and \' are two characters each, just as the log must show
    // them.
    const Case cases[] = {
        {"javascript:" + std::string(100000, 'a'), "... (100011 bytes)"},
        {"javascript:x\n[ERROR] forged line", R"('javascript:x\n[ERROR] forged line')"},
        {"javascript:it's\\", R"('javascript:it\'s\\')"},
    };
    for (const Case& c : cases) {
        const uint64_t before = Log::lastSeq();
        EXPECT_FALSE(UrlOpener::open(c.url));
        const std::vector<LogLine> lines = Log::since(before);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_LT(lines[0].text.size(), 300u);
        EXPECT_EQ(lines[0].text.find('\n'), std::string::npos);
        EXPECT_NE(lines[0].text.find(c.said), std::string::npos) << lines[0].text;
    }
    EXPECT_EQ(Log::cut(std::string(500, 'b')).size(), 203u);
}

TEST_F(UrlOpenerTest, OnlyPlainHttpsLinksAreAllowed) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // The scheme matches in either case and the path may be missing, but a host is required. A
    // user part before @, a host starting with a hyphen, or a space in the path leads to a
    // refusal.
    const Case cases[] = {
        {"https://play.example.com/store/apps/details?id=com.pelicorn.mudrun", true},
        {"HTTPS://example.com/", true},
        {"https://example.com", true},
        {"http://example.com/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=x", false},
        {"intent://x#Intent;end", false},
        {"", false},
        {"https://", false},
        {"https:example.com", false},
        {"https://user@evil.example/", false},
        {"https://-oProxyCommand=x/", false},
        {"https://example.com/a b", false},
        {"https://example.com/;$(rm -rf ~)'", false},
        {"https://example.com/\n--help", false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(UrlOpener::isAllowed(c.url, why), c.allowed) << c.url << ": " << why;
    }
}

TEST_F(UrlOpenerTest, WithoutASystemOpenerTheLinkIsOnlyNoted) {
    EXPECT_TRUE(UrlOpener::open("https://example.com/a"));
    EXPECT_FALSE(UrlOpener::open("ftp://example.com/b"));
    // The record describes the latest request only, while its count covers both the allowed link
    // and the refused one.
    const auto r = UrlOpener::last();
    EXPECT_EQ(r.url, "ftp://example.com/b");
    EXPECT_TRUE(r.refused);
    EXPECT_EQ(r.count, 2);
}

TEST_F(UrlOpenerTest, TheSystemOpenerSeesAllowedLinksOnly) {
    std::vector<std::string> opened;
    UrlOpener::setSystemOpener([&](const std::string& url, std::string&) {
        opened.push_back(url);
        return true;
    });
    UrlOpener::open("http://example.com/");
    UrlOpener::open("https://example.com/ok");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/ok"});

    UrlOpener::setSystemOpener([](const std::string&, std::string& why) {
        why = "no browser";
        return false;
    });
    // A false result comes both from a refused link and from an opener that fails; the refused
    // flag tells the two apart.
    EXPECT_FALSE(UrlOpener::open("https://example.com/again"));
    EXPECT_FALSE(UrlOpener::last().refused) << "asked for and allowed, though the system could not";
}

}  // namespace
}  // namespace rut
