// Our VISA library, loaded at run time as its callers load it: resources
// found on the network and on the USB layer, sessions written and read, how
// replies are framed into messages (definite-length blocks, quotes, failed
// reads), device clear, exclusive locks, time-outs and status texts.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScpiLoopbackServer.h"
#include "simsensor/SimUsbBus.h"
#include "usbio/UsbBackend.h"
#include "visa/VisaTypes.h"

namespace {

struct VisaLibrary {
    ViOpenDefaultRMFn viOpenDefaultRM = nullptr;
    ViFindRsrcFn viFindRsrc = nullptr;
    ViFindNextFn viFindNext = nullptr;
    ViOpenFn viOpen = nullptr;
    ViCloseFn viClose = nullptr;
    ViSetAttributeFn viSetAttribute = nullptr;
    ViLockFn viLock = nullptr;
    ViUnlockFn viUnlock = nullptr;
    ViReadFn viRead = nullptr;
    ViWriteFn viWrite = nullptr;
    ViStatusDescFn viStatusDesc = nullptr;
    ViClearFn viClear = nullptr;
    // The library carries its own USB layer: it is handed the test's bus.
    void (*zulVisaSetUsbBackend)(const std::shared_ptr<IUsbBackend>*) = nullptr;
};

template <typename Fn>
void Bind(void* library, const char* name, Fn& target) {
    target = reinterpret_cast<Fn>(dlsym(library, name));
    if (!target) throw std::runtime_error(std::string("the VISA library lacks ") + name);
}

// Loaded once and never unloaded: the library's objects live as long as the process.
const VisaLibrary& Visa() {
    static const VisaLibrary library = [] {
        void* handle = dlopen(VISA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw std::runtime_error(dlerror());
        VisaLibrary v;
        Bind(handle, "viOpenDefaultRM", v.viOpenDefaultRM);
        Bind(handle, "viFindRsrc", v.viFindRsrc);
        Bind(handle, "viFindNext", v.viFindNext);
        Bind(handle, "viOpen", v.viOpen);
        Bind(handle, "viClose", v.viClose);
        Bind(handle, "viSetAttribute", v.viSetAttribute);
        Bind(handle, "viLock", v.viLock);
        Bind(handle, "viUnlock", v.viUnlock);
        Bind(handle, "viRead", v.viRead);
        Bind(handle, "viWrite", v.viWrite);
        Bind(handle, "viStatusDesc", v.viStatusDesc);
        Bind(handle, "viClear", v.viClear);
        Bind(handle, "zulVisaSetUsbBackend", v.zulVisaSetUsbBackend);
        return v;
    }();
    return library;
}

// One command line and the message that answers it, read up to its END.
ViStatus Query(ViSession session, const std::string& command, std::string& reply) {
    const std::string line = command + "\n";
    ViUInt32 count = 0;
    ViStatus status = Visa().viWrite(session, reinterpret_cast<const unsigned char*>(line.data()),
                                     static_cast<ViUInt32>(line.size()), &count);
    if (status != VI_SUCCESS) return status;
    reply.assign(8192, '\0');
    status = Visa().viRead(session, reinterpret_cast<unsigned char*>(&reply[0]),
                           static_cast<ViUInt32>(reply.size()), &count);
    reply.resize(count);
    return status;
}

// "raw?" written, then a read of `count` bytes of its reply.
ViStatus AskRawAndRead(ViSession session, std::uint32_t count) {
    ViUInt32 got = 0;
    const unsigned char query[] = "raw?\n";
    const ViStatus status = Visa().viWrite(session, query, 5, &got);
    if (status != VI_SUCCESS) return status;
    std::string read(count, '\0');
    return Visa().viRead(session, reinterpret_cast<unsigned char*>(&read[0]), count, &got);
}

class VisaOverTcp : public ::testing::Test {
protected:
    void SetUp() override {
        visa = &Visa();
        const std::string resource = "127.0.0.1:" + std::to_string(server.Port());
        setenv("ZUL_VISA_TCPIP_RESOURCES", resource.c_str(), 1);
        name = "TCPIP0::127.0.0.1::" + std::to_string(server.Port()) + "::INSTR";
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
    const VisaLibrary* visa = nullptr;
    ViSession rm = 0;
    std::string name;
};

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
}

// A reply that a read gave up on, or read only in part, never answers a
// later query: before the next command is written the rest of it is passed
// over as it comes (the server holds it back until the first read has
// failed), and a reply cut short for good is given up after one time-out.
TEST_F(VisaOverTcp, AReplyLeftBehindNeverAnswersALaterQuery) {
    std::string slowBlock(200000, '\0');
    for (std::size_t i = 0; i < slowBlock.size(); ++i) slowBlock[i] = static_cast<char>(i * 7);
    slowBlock = "#6200000" + slowBlock + "\n";
    const struct {
        const char* name;
        std::string reply;      // the sensor's answer to "raw?"
        std::size_t sentFirst;  // sent before the first read gives up; the rest follows after it
        std::uint32_t readCount;
        ViStatus status;
    } cases[] = {
        {"a block slower than the time-out", slowBlock, 100000, 1 << 20, VI_ERROR_TMO},
        {"a reply that starts after the time-out", slowBlock, 0, 1 << 20, VI_ERROR_TMO},
        {"a line whose end comes late", "\"2024-01-02\",\"and more\"\n", 5, 8192, VI_ERROR_TMO},
        {"a block cut short for good", "#3100abc", std::string::npos, 8192, VI_ERROR_TMO},
        {"a reply read only in part", "Velto&Marrune,ZUL-Z51,100017,1.00\n", std::string::npos, 4,
         VI_SUCCESS_MAX_CNT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ViSession session = Open(c.status == VI_ERROR_TMO ? 200 : 5000);
        server.SetRawReply(c.reply);
        if (c.sentFirst != std::string::npos) server.HoldNextReply(c.sentFirst);
        EXPECT_EQ(AskRawAndRead(session, c.readCount), c.status);
        server.ReleaseHeldReply();
        ASSERT_EQ(visa->viSetAttribute(session, VI_ATTR_TMO_VALUE, 1000), VI_SUCCESS);
        std::string reply;
        EXPECT_EQ(Query(session, "syst:err?", reply), VI_SUCCESS);
        EXPECT_EQ(reply, "0,\"No error\"\n");
        EXPECT_EQ(Query(session, "*idn?", reply), VI_SUCCESS);
        EXPECT_EQ(reply, "Velto&Marrune,ZUL-Z51,100017,1.00\n");
        visa->viClose(session);
    }
}

// A device clear ends the earlier reply for good, also where its rest is
// still on its way: here the server holds it back until the next query has
// been written, then sends it. The next query reads its own reply.
TEST_F(VisaOverTcp, ADeviceClearDropsTheRestOfAReplyStillOnItsWay) {
    const std::string oldBlock = "#9999999999" + std::string(65536, 'b') + "\n";
    const struct {
        const char* name;
        std::string reply;
        std::size_t sentFirst;
        std::uint32_t readCount;  // what was read of it before the clear
    } cases[] = {
        {"a reply read in part", "first-half-second-half\n", 10, 5},
        {"a block header that was refused", oldBlock, 11, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ViSession session = Open(5000);
        server.SetRawReply(c.reply);
        server.HoldNextReply(c.sentFirst);
        ASSERT_EQ(AskRawAndRead(session, c.readCount), VI_SUCCESS_MAX_CNT);
        EXPECT_EQ(visa->viClear(session), VI_SUCCESS);
        ViUInt32 count = 0;
        const unsigned char identity[] = "*idn?\n";
        ASSERT_EQ(visa->viWrite(session, identity, 6, &count), VI_SUCCESS);
        server.ReleaseHeldReply();
        std::string read(8192, '\0');
        EXPECT_EQ(visa->viRead(session, reinterpret_cast<unsigned char*>(&read[0]), 8192, &count),
                  VI_SUCCESS);
        EXPECT_EQ(read.substr(0, std::min<ViUInt32>(count, 64)), "Velto&Marrune,ZUL-Z51,100017,1.00\n");
        visa->viClose(session);
    }
}

// An instrument that keeps sending the reply a read gave up on cannot hold
// the next command: its rest is passed over for one time-out at most, then
// the session is cleared and the command goes out. Each wait of the test
// has a bound; a command that is still held then is a failure, and the
// server stops sending so that it ends.
TEST_F(VisaOverTcp, TheNextCommandGoesOutWhileTheInstrumentKeepsSending) {
    const std::string bytes(1024, '\x5A');
    const struct {
        const char* name;
        std::string head, piece;
        std::chrono::milliseconds pause;
        std::uint32_t readCount;
        ViStatus status;
    } cases[] = {
        {"an endless text", "", std::string(1024, 't'), std::chrono::milliseconds(0), 4096,
         VI_SUCCESS_MAX_CNT},
        {"a block of 2 GB", "#92000000000", bytes, std::chrono::milliseconds(0), 4096, VI_SUCCESS_MAX_CNT},
        {"a byte now and then", "abc", "d", std::chrono::milliseconds(40), 4096, VI_ERROR_TMO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ViSession session = Open(300);
        server.SetEndlessReply(c.head, c.piece, c.pause);
        EXPECT_EQ(AskRawAndRead(session, c.readCount), c.status);
        // The bound of the rest is the session's time-out.
        ASSERT_EQ(visa->viSetAttribute(session, VI_ATTR_TMO_VALUE, 1000), VI_SUCCESS);
        bool ended = false;
        const std::string next = EndsWhileServerStreams(
            server,
            [&] {
                std::string reply;
                const ViStatus status = Query(session, "*idn?", reply);
                return status == VI_SUCCESS ? reply : "status " + std::to_string(status);
            },
            ended);
        EXPECT_TRUE(ended) << "the next command is held while the instrument sends";
        EXPECT_EQ(next, "Velto&Marrune,ZUL-Z51,100017,1.00\n");
        server.StopStreaming();
        visa->viClose(session);
    }
}

// A read with the termination character enabled takes a line: a '#' with
// digits behind a comma starts no block there. The line feed that is also
// the message's END gives VI_SUCCESS, one that ends a line the framer took
// for block data VI_SUCCESS_TERM_CHAR; the next reply is whole either way.
TEST_F(VisaOverTcp, ALineReadEndsAtItsLineFeed) {
    const struct {
        std::string reply;
        ViStatus status;
        std::string line;
    } cases[] = {
        {"Maker,Model,#9123456789,FW\n", VI_SUCCESS_TERM_CHAR, "Maker,Model,#9123456789,FW\n"},
        {"-100,\"#14ab\"\n", VI_SUCCESS, "-100,\"#14ab\"\n"},
        {"#15ab\ncd\n", VI_SUCCESS_TERM_CHAR, "#15ab\n"},
    };
    const ViSession session = Open(5000);
    ASSERT_EQ(visa->viSetAttribute(session, VI_ATTR_TERMCHAR_EN, 1), VI_SUCCESS);
    for (const auto& c : cases) {
        server.SetRawReply(c.reply);
        std::string line;
        EXPECT_EQ(Query(session, "raw?", line), c.status) << c.reply;
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(Query(session, "*idn?", line), VI_SUCCESS) << "after " << c.reply;
        EXPECT_EQ(line, "Velto&Marrune,ZUL-Z51,100017,1.00\n");
    }
    EXPECT_EQ(visa->viSetAttribute(session, VI_ATTR_TERMCHAR_EN, 2), VI_ERROR_NSUP_ATTR_STATE);
    visa->viClose(session);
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

// A simulated sensor on the library's USB layer.
class VisaOverUsb : public ::testing::Test {
protected:
    void SetUp() override {
        visa = &Visa();
        SimIdentity id;
        id.product = "ZUL-Z51";
        id.serial = "100017";
        id.infoItems["cal. misc."] = "2024-05-06,#9123456789";
        bus->AddSensor(id)->Flash()->calibrationData.assign(5000, 0x5A);
        const std::shared_ptr<IUsbBackend> backend = bus;
        visa->zulVisaSetUsbBackend(&backend);
        ASSERT_EQ(visa->viOpenDefaultRM(&rm), VI_SUCCESS);
    }
    void TearDown() override {
        if (!visa) return;
        if (rm) visa->viClose(rm);
        visa->zulVisaSetUsbBackend(nullptr);
    }
    ViSession OpenSensor() {
        ViFindList list = 0;
        ViUInt32 count = 0;
        char name[256] = {};
        ViSession session = 0;
        EXPECT_EQ(visa->viFindRsrc(rm, "USB?*INSTR", &list, &count, name), VI_SUCCESS);
        EXPECT_EQ(visa->viOpen(rm, name, VI_NULL, VI_NULL, &session), VI_SUCCESS);
        return session;
    }

    const std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>();
    const VisaLibrary* visa = nullptr;
    ViSession rm = 0;
};

// The sensor's reply blocks reach the session as the messages an instrument
// sends: its identity as one line, a data set as a definite-length block.
// The sensor tells text from blocks, so a text with a '#' and digits behind
// a comma is one line too.
TEST_F(VisaOverUsb, IdentityAndDataSetArriveAsMessages) {
    const ViSession session = OpenSensor();
    std::string reply;
    ASSERT_EQ(Query(session, "*idn?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "Velto&Marrune,ZUL-Z51,100017,1.00\n");
    ASSERT_EQ(visa->viSetAttribute(session, VI_ATTR_TMO_VALUE, 2000), VI_SUCCESS);
    ASSERT_EQ(Query(session, "syst:info? \"cal. misc.\"", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "2024-05-06,#9123456789\n");
    ASSERT_EQ(Query(session, "cal:data?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "#45000" + std::string(5000, '\x5A') + "\n");
}

// A device clear on a USB session: the sensor drops the replies it has not
// sent and the session what it read ahead, so a reply left half read does
// not reach the next query.
TEST_F(VisaOverUsb, DeviceClearDropsAHalfReadReply) {
    const ViSession session = OpenSensor();
    ViUInt32 count = 0;
    const unsigned char query[] = "cal:data?\n";
    ASSERT_EQ(visa->viWrite(session, query, sizeof query - 1, &count), VI_SUCCESS);
    unsigned char head[16];
    ASSERT_EQ(visa->viRead(session, head, sizeof head, &count), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(visa->viClear(session), VI_SUCCESS);
    std::string reply;
    EXPECT_EQ(Query(session, "syst:err?", reply), VI_SUCCESS);
    EXPECT_EQ(reply, "0,\"No error\"\n");
}

TEST(VisaResources, FindListsAndStatusTexts) {
    setenv("ZUL_VISA_TCPIP_RESOURCES", "127.0.0.1:1;127.0.0.1:2", 1);
    const VisaLibrary* visa = &Visa();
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
