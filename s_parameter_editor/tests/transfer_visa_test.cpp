// The VISA path of the transfers, through our VISA library to a sensor on
// the network (the loopback server): the sensor list, the transfer workers
// and the session the dialogs drive; VisaQueryBlock's block reader and its
// refusals; the identity and error-queue replies. The library's own tests
// are in platform/tests/visa_test.cpp.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ScpiLoopbackServer.h"
#include "transfer/SensorList.h"
#include "transfer/SensorSession.h"
#include "transfer/TransferWork.h"
#include "transfer/VisaBinding.h"

namespace {

class QuietList : public SensorList {
public:
    QuietList() : SensorList(2000) {}
    void Log(const char* text) override { logged.push_back(text); }
    std::vector<std::string> logged;
};

class VisaOverTcp : public ::testing::Test {
protected:
    void SetUp() override {
        const char* library = std::getenv("ZUL_TEST_VISA_LIBRARY");
        if (!library) GTEST_SKIP() << "our VISA library is not built";
        setenv("ZUL_VISA_LIBRARY", library, 1);
        const std::string resource = "127.0.0.1:" + std::to_string(server.Port());
        setenv("ZUL_VISA_TCPIP_RESOURCES", resource.c_str(), 1);
        name = "TCPIP0::127.0.0.1::" + std::to_string(server.Port()) + "::INSTR";
        visa = BoundVisa();
        ASSERT_NE(visa, nullptr);
        ASSERT_EQ(visa->viOpenDefaultRM(&rm), VI_SUCCESS);
    }
    void TearDown() override {
        if (visa && rm) visa->viClose(rm);
    }
    ViSession Open(std::uint32_t timeoutMs = 2000) {
        ViSession session = 0;
        EXPECT_EQ(visa->viOpen(rm, name.c_str(), VI_NULL, VI_NULL, &session), VI_SUCCESS);
        EXPECT_EQ(visa->viSetAttribute(session, VI_ATTR_TMO_VALUE, timeoutMs), VI_SUCCESS);
        return session;
    }

    ScpiLoopbackServer server;
    const VisaFunctions* visa = nullptr;
    ViSession rm = 0;
    std::string name;
};

TEST_F(VisaOverTcp, NetworkSensorsAreListedByTheirIdentity) {
    struct Case {
        const char* idn;
        bool listed;
        const char* serial = "100017";
    } cases[] = {
        {"Velto&Marrune,ZUL-Z51,100017,1.00", true},
        {"vELTO&marrune, zul-z51 , 100017, 1.00\n", true},
        {"Velto Marrune,ZUL-Z51,100017,1.00", false},
        {"Velto&Marrune,ZUL-Z51,100017,1.00,extra", false},
        {"Velto&Marrune,XYZ-1,100017,1.00", false},
        // The identity is a line: a '#' with digits behind a comma starts no block.
        {"Velto&Marrune,ZUL-Z51,#9123456789,1.00", true, "#9123456789"},
    };
    QuietList list;
    for (const Case& c : cases) {
        server.SetIdentity(c.idn);
        list.Scan(true);
        ASSERT_EQ(list.Sensors().size(), c.listed ? 1u : 0u) << c.idn;
        if (c.listed) {
            EXPECT_EQ(list.Sensors()[0].resourceDescriptor, name);
            EXPECT_EQ(list.Sensors()[0].serialNo, c.serial);
            EXPECT_EQ(list.Sensors()[0].connectionType, 1);
        }
    }
    list.Scan(false);  // the network is searched only on request
    EXPECT_TRUE(list.Sensors().empty());
    EXPECT_TRUE(list.logged.empty());
    EXPECT_FALSE(list.ReportVisaError(VI_SUCCESS));
    EXPECT_TRUE(list.logged.empty());
}

TEST_F(VisaOverTcp, UserDataSetDownloadAndUploadKeepEveryByte) {
    std::string data = "V&M\n#15abc\n";  // line feeds and block marks inside the data
    for (int i = 0; i < 3000; ++i) data += static_cast<char>(i * 7);
    const ViSession session = Open();
    ASSERT_EQ(transfer::DownloadVisaWork(session, 5000, false, &data), VI_SUCCESS);
    int code = -1;
    std::string message;
    ASSERT_EQ(SensorList::VisaQuerySystemError(session, code, message), VI_SUCCESS);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(server.Stored("cal:user:data"), data);
    std::string back;
    ASSERT_EQ(transfer::UploadVisaWork(session, 5000, &back, false), VI_SUCCESS);
    EXPECT_EQ(back, data);
    ASSERT_EQ(transfer::DownloadVisaWork(session, 5000, true, &data), VI_SUCCESS);
    // The server stores a block on its own thread: a query answered after
    // the block means the block has been handled.
    ASSERT_EQ(SensorList::VisaQuerySystemError(session, code, message), VI_SUCCESS);
    EXPECT_EQ(server.Stored("cal:data"), data);
}

// The VISA session as the dialogs drive it: opened and locked, a download
// the sensor confirms and one its error queue refuses, the upload read back.
TEST_F(VisaOverTcp, SessionDownloadsUploadsAndHearsTheSensorsRefusal) {
    std::vector<std::string> logged;
    const auto session =
        transfer::MakeSensorSession(1, 2000, [&logged](const char* text) { logged.push_back(text); });
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->Open(name));
    ASSERT_TRUE(session->Prepare());
    const std::string data = "V&M\n#15abc\n";
    EXPECT_EQ(session->DownloadWork(5000, false, &data)(), VI_SUCCESS);
    std::optional<std::string> refusal;
    EXPECT_TRUE(session->ConfirmDownload(refusal));
    EXPECT_FALSE(refusal);
    EXPECT_EQ(server.Stored("cal:user:data"), data);
    std::string back;
    const transfer::Status status = session->UploadWork(5000, false, &back)();
    ASSERT_TRUE(session->TakeUpload(status, back));
    EXPECT_EQ(back, data);

    server.SetSystemError("-222,\"Data out of range\"");
    EXPECT_FALSE(session->ConfirmDownload(refusal));
    EXPECT_EQ(refusal, std::optional<std::string>("Data out of range"));
    EXPECT_TRUE(logged.empty());
    EXPECT_FALSE(session->TakeUpload(VI_ERROR_TMO, back));
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(logged, std::vector<std::string>{"Timeout expired before operation completed."});
    session->Close();
    EXPECT_FALSE(session->Open("TCPIP0::127.0.0.1::1::INSTR"));  // nobody listens there
    EXPECT_EQ(logged.size(), 2u);
}

TEST_F(VisaOverTcp, QueryBlockFramingAndRefusals) {
    struct Case {
        std::string reply;
        ViStatus status;
        std::string block;
    } cases[] = {
        {"#15abcde\n", VI_SUCCESS, "abcde"},     {"#10\n", VI_SUCCESS, ""},
        {"15abcde\n", VI_ERROR_INV_FMT, ""},     {"#0abc\n", VI_ERROR_INV_FMT, ""},  // no digit count
        {"#9999999999\n", VI_ERROR_INV_FMT, ""},  // far beyond any data set
        {"#2x5abcde\n", VI_ERROR_INV_FMT, ""},    // a length that is no number
        {"#15abcdeX\n", VI_ERROR_INV_FMT, ""},    // no line feed behind the block
        {"#\n", VI_ERROR_INV_FMT, ""},
    };
    for (const Case& c : cases) {
        server.SetRawReply(c.reply);
        const ViSession session = Open(300);
        std::string block;
        EXPECT_EQ(SensorList::VisaQueryBlock(session, "raw?", block), c.status) << c.reply;
        if (c.status == VI_SUCCESS) {
            EXPECT_EQ(block, c.block);
        }
        visa->viClose(session);
    }
}

// A refused block reply leaves nothing of itself on the session: the next
// query on it gets its own reply at once, not the rest of the refused one
// or a time-out (the session's time-out is long, so waiting for one fails).
TEST_F(VisaOverTcp, RefusedBlockLeavesTheSessionReadyForTheNextQuery) {
    const char* const refused[] = {
        "#9999999999\n",  // a length over the limit: the library would wait for the block
        "#0abc\n",        // a zero digit count
        "#2x5abcde\n",    // a length that is no number
        "15abcde\n",      // no block at all
        "#15abcdeX\n",    // no line feed behind the block
    };
    const ViSession session = Open(5000);
    for (const char* reply : refused) {
        server.SetRawReply(reply);
        std::string block;
        EXPECT_EQ(SensorList::VisaQueryBlock(session, "raw?", block), VI_ERROR_INV_FMT) << reply;
        server.SetRawReply("#15abcde\n");
        EXPECT_EQ(SensorList::VisaQueryBlock(session, "raw?", block), VI_SUCCESS) << "after " << reply;
        EXPECT_EQ(block, "abcde") << "after " << reply;
    }
    visa->viClose(session);
}

// A refused block whose rest keeps coming (a length of 100 MB or 10 GB and
// the instrument sending on and on) is gone with the device clear: the next
// query reads its own block at once, never bytes of the refused one, and
// never waits for the instrument to stop. The wait has a bound; when it is
// over the server stops sending so that the query ends.
TEST_F(VisaOverTcp, ARefusedBlockStillComingNeverAnswersTheNextQuery) {
    const struct {
        const char* head;
        std::string piece;
    } cases[] = {
        {"#9100000000", "some text\n"},
        {"#9999999999", std::string(4096, 'b')},
    };
    const ViSession session = Open(5000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        server.SetEndlessReply(c.head, c.piece);
        std::string block;
        EXPECT_EQ(SensorList::VisaQueryBlock(session, "raw?", block), VI_ERROR_INV_FMT);
        server.SetRawReply("#15abcde\n");
        bool ended = false;
        const std::string next = EndsWhileServerStreams(
            server,
            [&] {
                std::string own;
                const ViStatus status = SensorList::VisaQueryBlock(session, "raw?", own);
                return status == VI_SUCCESS ? own : "status " + std::to_string(status);
            },
            ended);
        EXPECT_TRUE(ended) << "the next query waits while the refused block comes";
        EXPECT_EQ(next, "abcde");
        server.StopStreaming();
    }
    visa->viClose(session);
}

// The sensor's message reaches the error-queue query as it was sent, with
// the ';' and the "#<digits>" inside its quotes.
TEST_F(VisaOverTcp, ErrorQueueMessageKeepsItsQuotedSeparators) {
    const ViSession session = Open(5000);
    server.SetSystemError("-222,\"Data out of range;cal:data #42048\"");
    int code = 0;
    std::string message;
    ASSERT_EQ(SensorList::VisaQuerySystemError(session, code, message), VI_SUCCESS);
    EXPECT_EQ(code, -222);
    EXPECT_EQ(message, "Data out of range;cal:data #42048");
}

// An upload whose data set comes slower than the time-out fails; the next
// upload on the same session gets its own data set, not the rest of the
// slow one or the header list in its place.
TEST_F(VisaOverTcp, UploadAfterASlowDataSetGetsItsOwnReply) {
    std::string data(200000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13);
    const ViSession session = Open(5000);
    ASSERT_EQ(transfer::DownloadVisaWork(session, 5000, false, &data), VI_SUCCESS);
    int code = -1;
    std::string message;
    ASSERT_EQ(SensorList::VisaQuerySystemError(session, code, message), VI_SUCCESS);  // the block is stored
    // The header list comes in time, the data set only in part before the
    // upload gives up; its rest follows after that.
    server.HoldNextReply(100000, "cal:user:data?");
    ASSERT_EQ(visa->viSetAttribute(session, VI_ATTR_TMO_VALUE, 1000), VI_SUCCESS);
    std::string back;
    EXPECT_EQ(transfer::UploadVisaWork(session, 300, &back, false), VI_ERROR_TMO);
    server.ReleaseHeldReply();
    ASSERT_EQ(visa->viSetAttribute(session, VI_ATTR_TMO_VALUE, 5000), VI_SUCCESS);
    for (int upload = 0; upload < 2; ++upload) {
        ASSERT_EQ(transfer::UploadVisaWork(session, 5000, &back, false), VI_SUCCESS) << upload;
        EXPECT_EQ(back, data) << upload;
    }
}

// Text replies are lines whatever they hold: a '#' with digits behind a
// comma in an info item or an error message is text, not a block to wait
// for, and a block query on the same session still takes its block whole.
TEST_F(VisaOverTcp, StringIdentityAndErrorQueueReplies) {
    const ViSession session = Open();
    const struct {
        const char* reply;
        const char* text;
    } strings[] = {{"\"2024-01-02\"\n", "2024-01-02"},
                   {"\"2024-01-02\",#9123456789\n", "2024-01-02\",#9123456789"}};
    std::string text;
    for (const auto& c : strings) {
        server.SetRawReply(c.reply);
        ASSERT_EQ(SensorList::VisaQueryString(session, "raw?", text), VI_SUCCESS) << c.reply;
        EXPECT_EQ(text, c.text);
    }
    std::string manufacturer, model, serial, firmware;
    ASSERT_EQ(SensorList::VisaQueryIdentity(session, manufacturer, model, serial, firmware), VI_SUCCESS);
    EXPECT_EQ(model, "ZUL-Z51");
    const struct {
        const char* reply;
        const char* message;
    } errors[] = {{"-222,\"Data out of range\"", "Data out of range"},
                  {"-222,#41234 out of range", "#41234 out of range"}};
    int code = 0;
    std::string message;
    for (const auto& c : errors) {
        server.SetSystemError(c.reply);
        ASSERT_EQ(SensorList::VisaQuerySystemError(session, code, message), VI_SUCCESS) << c.reply;
        EXPECT_EQ(code, -222);
        EXPECT_EQ(message, c.message);
    }
    server.SetRawReply("#15a\nb,#\n");
    std::string block;
    ASSERT_EQ(SensorList::VisaQueryBlock(session, "raw?", block), VI_SUCCESS);
    EXPECT_EQ(block, "a\nb,#");
    server.SetSystemError("x1,\"bad\"");
    EXPECT_EQ(SensorList::VisaQuerySystemError(session, code, message), VI_ERROR_INV_FMT);
    // A reply that never comes ends at the session's time-out.
    EXPECT_EQ(visa->viSetAttribute(session, VI_ATTR_TMO_VALUE, 50), VI_SUCCESS);
    EXPECT_EQ(SensorList::VisaQueryString(session, "silent?", text), VI_ERROR_TMO);
}

}  // namespace
