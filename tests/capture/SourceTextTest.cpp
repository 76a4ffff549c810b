// A camera source as it is shown and written down: no password, token or key of any common
// form, and everything else as it was. Nothing connects here: the addresses are names only.
#include "capture/SourceText.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

namespace {

struct ShownCase {
    const char* name;
    const char* source;
    const char* shown;
    friend void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }
};

class SourceShownTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(SourceShownTest, HoldsNoSecret) {
    EXPECT_EQ(capture::withoutSecrets(QString::fromUtf8(GetParam().source)),
              QString::fromUtf8(GetParam().shown));
}

// The common forms in which a camera is given its password, then what must stay as it is.
INSTANTIATE_TEST_SUITE_P(
    Sources, SourceShownTest,
    ::testing::Values(
        ShownCase{"UserAndPassword", "rtsp://watcher:s3cret@127.0.0.1:554/stream1",
                  "rtsp://***@127.0.0.1:554/stream1"},
        ShownCase{"PasswordHoldingAnAt", "rtsp://watcher:s3@cr@t@127.0.0.1/stream1",
                  "rtsp://***@127.0.0.1/stream1"},
        ShownCase{"PasswordHoldingASlash", "rtsp://watcher:s3/cr/et@127.0.0.1/stream1",
                  "rtsp://***@127.0.0.1/stream1"},
        ShownCase{"PasswordHoldingAColon", "rtsp://watcher:s3:cret@127.0.0.1/stream1",
                  "rtsp://***@127.0.0.1/stream1"},
        ShownCase{"PasswordPercentEncoded", "http://admin:pa%40ss@cam.local/video.mjpg",
                  "http://***@cam.local/video.mjpg"},
        // A user name alone is often a token.
        ShownCase{"TokenAsTheUser", "https://a1b2c3d4@cam.example/live.mjpg",
                  "https://***@cam.example/live.mjpg"},
        ShownCase{"QueryUserAndPwd", "http://127.0.0.1/video.cgi?user=admin&pwd=s3cret",
                  "http://127.0.0.1/video.cgi?user=admin&pwd=***"},
        ShownCase{"QueryPasswordFirst",
                  "http://127.0.0.1/snapshot.cgi?password=s3cret&resolution=32",
                  "http://127.0.0.1/snapshot.cgi?password=***&resolution=32"},
        ShownCase{"QueryLoginpas", "http://127.0.0.1/videostream.cgi?loginuse=admin&loginpas=s3",
                  "http://127.0.0.1/videostream.cgi?loginuse=admin&loginpas=***"},
        ShownCase{"QueryTokenKeyAndCapitals",
                  "rtsp://127.0.0.1/live?Token=abc;api_key=def&PASSWD=ghi#main",
                  "rtsp://127.0.0.1/live?Token=***;api_key=***&PASSWD=***#main"},
        ShownCase{"PipelineAddressAndUserPw",
                  "gst:rtspsrc location=rtsp://u:p@127.0.0.1/x user-id=u user-pw=s3cret ! "
                  "rtph264depay ! avdec_h264",
                  "gst:rtspsrc location=rtsp://***@127.0.0.1/x user-id=u user-pw=*** ! "
                  "rtph264depay ! avdec_h264"},
        ShownCase{"PipelineQuotedValues",
                  "gst:souphttpsrc location=\"http://u:two words@127.0.0.1/v.mjpg?pwd=x\" "
                  "user-pw=\"two \\\"quoted\\\" words\" proxy-pw='p w' ! jpegdec",
                  "gst:souphttpsrc location=\"http://***@127.0.0.1/v.mjpg?pwd=***\" "
                  "user-pw=*** proxy-pw=*** ! jpegdec"},
        ShownCase{"PipelineProxyPwBeforeABang",
                  "gst:souphttpsrc location=http://127.0.0.1/x proxy-id=p proxy-pw=s3!jpegdec",
                  "gst:souphttpsrc location=http://127.0.0.1/x proxy-id=p proxy-pw=***!jpegdec"},
        ShownCase{"PipelinePassphrase", "gst:srtsrc uri=srt://127.0.0.1:7001 passphrase=s3cret",
                  "gst:srtsrc uri=srt://127.0.0.1:7001 passphrase=***"},
        // A space in a password written straight into the address: the address is one whole.
        ShownCase{"LoneAddressWithABlankInItsPassword", "rtsp://watcher:s3 cret@127.0.0.1/x",
                  "rtsp://***@127.0.0.1/x"},
        ShownCase{"NoSecretInAnAddress", "rtsp://127.0.0.1:554/stream1?channel=1&subtype=0",
                  "rtsp://127.0.0.1:554/stream1?channel=1&subtype=0"},
        ShownCase{"AtInThePathOnly", "http://127.0.0.1/cams/gate@north?size=2",
                  "http://***@north?size=2"},
        ShownCase{"Device", "/dev/video0", "/dev/video0"},
        ShownCase{"FolderWithAnAtAndAColon", "/media/cam:1@home/frames",
                  "/media/cam:1@home/frames"},
        ShownCase{"Demo", "demo", "demo"},
        ShownCase{"PipelineWithoutSecrets",
                  "gst:videotestsrc pattern=ball ! video/x-raw,format=I420,width=320",
                  "gst:videotestsrc pattern=ball ! video/x-raw,format=I420,width=320"},
        ShownCase{"Empty", "", ""}),
    testsupport::RowName());

TEST(SourceTextTest, NamesASecretByItsWords) {
    for (const char* name :
         {"pwd",           "password", "passwd",       "pass",        "pw",
          "user-pw",       "proxy-pw", "user_pw",      "loginpas",    "secret",
          "client_secret", "token",    "access_token", "accessToken", "key",
          "api_key",       "apikey",   "auth",         "signature",   "passphrase",
          "PWD",           "UserPwd"})
        EXPECT_TRUE(capture::namesASecret(QString::fromLatin1(name))) << name;
    for (const char* name : {"user", "user-id", "loginuse", "location", "channel", "subtype",
                             "resolution", "format", "keyframe", "monkey", "pattern", ""})
        EXPECT_FALSE(capture::namesASecret(QString::fromLatin1(name))) << name;
}

TEST(SourceTextTest, APipelineIsGstAndAColon) {
    EXPECT_TRUE(capture::isPipelineSource(QStringLiteral("gst:videotestsrc")));
    EXPECT_TRUE(capture::isPipelineSource(QStringLiteral("gst:")));
    EXPECT_FALSE(capture::isPipelineSource(QStringLiteral("demo")));
    EXPECT_FALSE(capture::isPipelineSource(QStringLiteral("/media/gst:x")));
    EXPECT_FALSE(capture::isPipelineSource(QStringLiteral("GST:videotestsrc")));
}

} // namespace
