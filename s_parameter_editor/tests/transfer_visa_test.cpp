// The VISA path of the transfers through our VISA library: a sensor on the
// network (the loopback server) found, written and read; the block framing
// of VisaQueryBlock and its refusals; the identity and error-queue replies;
// exclusive locks.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

#include "ScpiLoopbackServer.h"
#include "simsensor/SimUsbBus.h"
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
    } cases[] = {
        {"Velto&Marrune,ZUL-Z51,100017,1.00", true},  {"vELTO&marrune, zul-z51 , 100017, 1.00\n", true},
        {"Velto Marrune,ZUL-Z51,100017,1.00", false}, {"Velto&Marrune,ZUL-Z51,100017,1.00,extra", false},
        {"Velto&Marrune,XYZ-1,100017,1.00", false},
    };
    QuietList list;
    for (const Case& c : cases) {
        server.SetIdentity(c.idn);
        list.Scan(true);
        ASSERT_EQ(list.Sensors().size(), c.listed ? 1u : 0u) << c.idn;
        if (c.listed) {
            EXPECT_EQ(list.Sensors()[0].resourceDescriptor, name);
            EXPECT_EQ(list.Sensors()[0].serialNo, "100017");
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

// How our VISA library frames replies: a definite-length block starts only
// where a response element starts (the reply's start, or behind ',' or ';'
// outside quotes), and a failed read leaves no half block behind for the
// next one. Each row runs its exchanges on a session of its own.
TEST_F(VisaOverTcp, ReplyFramingOfBlocksQuotesAndFailedReads) {
    struct Exchange {
        std::string reply;  // what the sensor sends for "raw?"
        ViStatus status;
        std::string read;  // what the read gives on success
    };
    const struct {
        const char* name;
        std::vector<Exchange> exchanges;
    } cases[] = {
        {"'#' with digits in a quoted error message",
         {{"-222,\"Data out of range;cal:data #42048\"\n", VI_SUCCESS,
           "-222,\"Data out of range;cal:data #42048\"\n"}}},
        {"'#' with digits inside an identity field",
         {{"Velto&Marrune,ZUL-Z51,100017,1.00 #12\n", VI_SUCCESS,
           "Velto&Marrune,ZUL-Z51,100017,1.00 #12\n"}}},
        {"a quoted string that starts with '#'", {{"\"#12\"\n", VI_SUCCESS, "\"#12\"\n"}}},
        {"a block behind a comma keeps its line feed and quote",
         {{"1,#14a\n\"b\n", VI_SUCCESS, "1,#14a\n\"b\n"}, {"ok\n", VI_SUCCESS, "ok\n"}}},
        {"a block cut short times out, the next reply is whole",
         {{"#3100abc", VI_ERROR_TMO, ""}, {"ok\n", VI_SUCCESS, "ok\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ViSession session = Open();
        for (const Exchange& e : c.exchanges) {
            // Only a reply that must time out is given a short time.
            ASSERT_EQ(visa->viSetAttribute(session, VI_ATTR_TMO_VALUE, e.status == VI_ERROR_TMO ? 200 : 5000),
                      VI_SUCCESS);
            server.SetRawReply(e.reply);
            ViUInt32 count = 0;
            const unsigned char query[] = "raw?\n";
            ASSERT_EQ(visa->viWrite(session, query, 5, &count), VI_SUCCESS);
            std::string read(4096, '\0');
            EXPECT_EQ(visa->viRead(session, reinterpret_cast<unsigned char*>(&read[0]),
                                   static_cast<ViUInt32>(read.size()), &count),
                      e.status)
                << e.reply;
            if (e.status == VI_SUCCESS) {
                EXPECT_EQ(read.substr(0, count), e.read);
            }
        }
        visa->viClose(session);
    }
    // The sensor's message reaches the error-queue query as it was sent.
    const ViSession session = Open(5000);
    server.SetSystemError("-222,\"Data out of range;cal:data #42048\"");
    int code = 0;
    std::string message;
    ASSERT_EQ(SensorList::VisaQuerySystemError(session, code, message), VI_SUCCESS);
    EXPECT_EQ(code, -222);
    EXPECT_EQ(message, "Data out of range;cal:data #42048");
}

TEST_F(VisaOverTcp, StringIdentityAndErrorQueueReplies) {
    const ViSession session = Open();
    server.SetRawReply("\"2024-01-02\"\n");
    std::string text;
    ASSERT_EQ(SensorList::VisaQueryString(session, "raw?", text), VI_SUCCESS);
    EXPECT_EQ(text, "2024-01-02");
    std::string manufacturer, model, serial, firmware;
    ASSERT_EQ(SensorList::VisaQueryIdentity(session, manufacturer, model, serial, firmware), VI_SUCCESS);
    EXPECT_EQ(model, "ZUL-Z51");
    server.SetSystemError("-222,\"Data out of range\"");
    int code = 0;
    std::string message;
    ASSERT_EQ(SensorList::VisaQuerySystemError(session, code, message), VI_SUCCESS);
    EXPECT_EQ(code, -222);
    EXPECT_EQ(message, "Data out of range");
    server.SetSystemError("x1,\"bad\"");
    EXPECT_EQ(SensorList::VisaQuerySystemError(session, code, message), VI_ERROR_INV_FMT);
    // A reply that never comes ends at the session's time-out.
    EXPECT_EQ(visa->viSetAttribute(session, VI_ATTR_TMO_VALUE, 50), VI_SUCCESS);
    EXPECT_EQ(SensorList::VisaQueryString(session, "silent?", text), VI_ERROR_TMO);
}

TEST_F(VisaOverTcp, ExclusiveLockKeepsOtherSessionsOut) {
    const ViSession first = Open(), second = Open();
    ASSERT_EQ(visa->viLock(first, VI_EXCLUSIVE_LOCK, 5000, nullptr, nullptr), VI_SUCCESS);
    ViUInt32 written = 0;
    const unsigned char line[] = "*cls\n";
    EXPECT_EQ(visa->viWrite(second, line, 5, &written), VI_ERROR_RSRC_LOCKED);
    EXPECT_EQ(visa->viLock(second, VI_EXCLUSIVE_LOCK, 20, nullptr, nullptr), VI_ERROR_TMO);
    EXPECT_EQ(visa->viUnlock(second), VI_ERROR_SESN_NLOCKED);
    EXPECT_EQ(visa->viUnlock(first), VI_SUCCESS);
    EXPECT_EQ(visa->viLock(second, VI_EXCLUSIVE_LOCK, 20, nullptr, nullptr), VI_SUCCESS);
    visa->viClose(second);  // closing releases the lock
    EXPECT_EQ(visa->viLock(first, VI_EXCLUSIVE_LOCK, 20, nullptr, nullptr), VI_SUCCESS);
}

// A device clear on a USB session: the sensor drops the replies it has not
// sent and the session what it read ahead, so a reply left half read does
// not reach the next query.
TEST(VisaOverUsb, DeviceClearDropsAHalfReadReply) {
    const char* library = std::getenv("ZUL_TEST_VISA_LIBRARY");
    if (!library) GTEST_SKIP() << "our VISA library is not built";
    setenv("ZUL_VISA_LIBRARY", library, 1);
    // Our VISA library carries its own USB layer: it is given the test's bus.
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto setBackend = reinterpret_cast<void (*)(const std::shared_ptr<IUsbBackend>*)>(
        dlsym(handle, "zulVisaSetUsbBackend"));
    ASSERT_NE(setBackend, nullptr);
    const auto bus = std::make_shared<SimUsbBus>();
    SimIdentity id;
    id.product = "ZUL-Z51";
    id.serial = "100017";
    bus->AddSensor(id)->Flash()->calibrationData.assign(5000, 0x5A);
    const std::shared_ptr<IUsbBackend> backend = bus;
    setBackend(&backend);

    const VisaFunctions* visa = BoundVisa();
    ASSERT_NE(visa, nullptr);
    ViSession rm = 0, session = 0;
    ViFindList list = 0;
    ViUInt32 count = 0;
    char name[256] = {};
    ASSERT_EQ(visa->viOpenDefaultRM(&rm), VI_SUCCESS);
    ASSERT_EQ(visa->viFindRsrc(rm, "USB?*INSTR", &list, &count, name), VI_SUCCESS);
    ASSERT_EQ(visa->viOpen(rm, name, VI_NULL, VI_NULL, &session), VI_SUCCESS);
    const unsigned char query[] = "cal:data?\n";
    ASSERT_EQ(visa->viWrite(session, query, sizeof query - 1, &count), VI_SUCCESS);
    unsigned char head[16];
    ASSERT_EQ(visa->viRead(session, head, sizeof head, &count), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(visa->viClear(session), VI_SUCCESS);
    int code = -1;
    std::string message;
    EXPECT_EQ(SensorList::VisaQuerySystemError(session, code, message), VI_SUCCESS);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(message, "No error");
    visa->viClose(rm);
    setBackend(nullptr);
    dlclose(handle);
}

TEST(VisaResources, FindListsAndStatusTexts) {
    const char* library = std::getenv("ZUL_TEST_VISA_LIBRARY");
    if (!library) GTEST_SKIP() << "our VISA library is not built";
    setenv("ZUL_VISA_LIBRARY", library, 1);
    setenv("ZUL_VISA_TCPIP_RESOURCES", "127.0.0.1:1;127.0.0.1:2", 1);
    const VisaFunctions* visa = BoundVisa();
    ASSERT_NE(visa, nullptr);
    ViSession rm = 0;
    ASSERT_EQ(visa->viOpenDefaultRM(&rm), VI_SUCCESS);
    ViFindList list = 0;
    ViUInt32 count = 0;
    char name[256];
    ASSERT_EQ(visa->viFindRsrc(rm, "TCPIP?*INSTR", &list, &count, name), VI_SUCCESS);
    EXPECT_EQ(count, 2u);
    EXPECT_STREQ(name, "TCPIP0::127.0.0.1::1::INSTR");
    EXPECT_EQ(visa->viFindNext(list, name), VI_SUCCESS);
    EXPECT_STREQ(name, "TCPIP0::127.0.0.1::2::INSTR");
    EXPECT_EQ(visa->viFindNext(list, name), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(visa->viFindRsrc(rm, "GPIB?*INSTR", &list, &count, name), VI_ERROR_RSRC_NFOUND);
    char text[256];
    EXPECT_EQ(visa->viStatusDesc(rm, VI_ERROR_TMO, text), VI_SUCCESS);
    EXPECT_STREQ(text, "Timeout expired before operation completed.");
    EXPECT_EQ(visa->viClose(rm), VI_SUCCESS);
    EXPECT_EQ(visa->viFindNext(list, name), VI_ERROR_INV_OBJECT);  // closed with its manager
}

}  // namespace
