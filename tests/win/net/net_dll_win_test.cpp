// The shipped network build, net/VxlRcv.dll, under Wine: loaded and called
// as an application does (by name and by ordinal), its InitRcv results
// from the network section of vxlrcv6.ini, and a keyed datagram over
// Winsock 1.1 on the loopback interface delivered as a record, with a
// forged and a repeated one refused. The many-terminal run is step.lan.
#include <winsock.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/vxlrcv.h"
#include "receiver/net/datagram.h"
#include "receiver/net/net_keys.h"
#include "sim/broadcast/encoder.h"

namespace {

constexpr const char* kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

struct NetDll {
    HMODULE module = nullptr;
    VxlInitRcvProc InitRcv = nullptr;
    VxlReceiveInfoProc ReceiveInfo = nullptr;
    VxlDataAcquisitionProc DataAcquisition = nullptr;
    VxlTestPcVersionProc TestPcVersion = nullptr;
    VxlTunerProc Tuner = nullptr;
    VxlRetrieveCardProc RetrieveCard = nullptr;
    VxlNetResultProc NetResult = nullptr;
};

template <typename T> T Bind(HMODULE m, const char* name)
{
    return reinterpret_cast<T>(reinterpret_cast<void (*)(void)>(GetProcAddress(m, name)));
}

class NetDllWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        dll.module = LoadLibraryA(VXL_NET_DLL);
        ASSERT_NE(dll.module, nullptr) << VXL_NET_DLL;
        dll.InitRcv = Bind<VxlInitRcvProc>(dll.module, "InitRcv");
        dll.ReceiveInfo = Bind<VxlReceiveInfoProc>(dll.module, "ReceiveInfo");
        dll.DataAcquisition = Bind<VxlDataAcquisitionProc>(dll.module, "DataAcquisition");
        dll.TestPcVersion = Bind<VxlTestPcVersionProc>(dll.module, "TestPcVersion");
        dll.Tuner = Bind<VxlTunerProc>(dll.module, "Tuner");
        dll.RetrieveCard = Bind<VxlRetrieveCardProc>(dll.module, "RetrieveCard");
        dll.NetResult = Bind<VxlNetResultProc>(dll.module, "NetResult");
        ASSERT_TRUE(dll.InitRcv && dll.ReceiveInfo && dll.DataAcquisition && dll.TestPcVersion && dll.Tuner &&
                    dll.RetrieveCard && dll.NetResult);
        port = uint16_t(30000 + GetCurrentProcessId() % 20000);
        WSADATA data;
        ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    }
    void TearDown() override
    {
        if (dll.RetrieveCard)
            dll.RetrieveCard();
        WSACleanup();
    }

    void Write(const char* key, const std::string& value)
    {
        WritePrivateProfileStringA(VXL_SECTION_NETWORK, key, value.empty() ? nullptr : value.c_str(), "vxlrcv6.ini");
    }
    void Configure(const std::string& relay, const std::string& key)
    {
        Write(VXL_KEY_RELAY, relay);
        Write(VXL_KEY_NET_PORT, std::to_string(port));
        Write(VXL_KEY_KEY, key);
    }

    void Send(const std::vector<uint8_t>& d)
    {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = inet_addr("127.0.0.1");
        ASSERT_EQ(sendto(s, reinterpret_cast<const char*>(d.data()), int(d.size()), 0,
                         reinterpret_cast<sockaddr*>(&to), sizeof to),
                  int(d.size()));
        closesocket(s);
    }

    std::vector<uint8_t> Datagram(uint32_t sequence, const HmacKey* key, uint8_t tag)
    {
        sim::RecordSpec r;
        r.infoClass = 5;
        r.number = 0x10001;
        r.explicitLength = 4;
        r.payload = {'N', 'E', 'T', tag};
        const sim::Packet p = sim::EncodeRecord(r);
        std::vector<uint8_t> d(kDatagramMaxBytes);
        std::memcpy(d.data() + kDatagramHeaderSize, p.data(), p.size());
        DatagramHeader h;
        h.packets = 1;
        h.startSeconds = 1767225600u;
        h.sequence = sequence;
        d.resize(size_t(SealDatagram(d.data(), h, key)));
        return d;
    }

    // Records delivered within a bounded number of calls (the loopback
    // delivers at once; Wine's socket may take a moment).
    std::vector<uint8_t> Tags(int want)
    {
        std::vector<uint8_t> tags;
        for (int call = 0; call < 200 && int(tags.size()) < want; ++call) {
            const int n = dll.ReceiveInfo();
            for (int i = 0; i < n; ++i) {
                InfoRecord r;
                EXPECT_EQ(dll.DataAcquisition(i, &r), 1);
                tags.push_back(r.Payload[3]);
            }
            if (int(tags.size()) < want)
                Sleep(5);
        }
        return tags;
    }

    NetDll dll;
    uint16_t port = 0;
};

TEST_F(NetDllWin, ExportsByNameAndOrdinal)
{
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll.module, MAKEINTRESOURCEA(17))),
              reinterpret_cast<void*>(dll.NetResult));
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll.module, MAKEINTRESOURCEA(16))),
              reinterpret_cast<void*>(dll.InitRcv));
    for (int unused : {5, 14, 15})
        EXPECT_EQ(GetProcAddress(dll.module, MAKEINTRESOURCEA(unused)), nullptr) << unused;
}

TEST_F(NetDllWin, InitRcvResults)
{
    struct Case {
        const char* what;
        std::string relay, key;
        int32_t expected;
    };
    const Case cases[] = {
        {"no relay address", "", "", VXL_INIT_BAD_PORT},
        {"a key of 31 digits", "127.0.0.1", std::string(kKey).substr(0, 31), VXL_INIT_BAD_PORT},
        {"listening, keyed", "127.0.0.1", kKey, VXL_INIT_NET_LISTENING},
        {"listening, no key", "127.0.0.1", "", VXL_INIT_NET_LISTENING},
    };
    for (const Case& c : cases) {
        Configure(c.relay, c.key);
        EXPECT_EQ(dll.InitRcv(nullptr, 0), c.expected) << c.what;
        EXPECT_EQ(dll.TestPcVersion(), c.expected == VXL_INIT_NET_LISTENING ? 1 : 0) << c.what;
        EXPECT_EQ(dll.Tuner(), 1) << c.what;
        dll.RetrieveCard();
    }
}

TEST_F(NetDllWin, KeyedDatagramOverWinsockBecomesARecord)
{
    Configure("127.0.0.1", kKey);
    ASSERT_EQ(dll.InitRcv(nullptr, 0), VXL_INIT_NET_LISTENING);
    uint8_t secret[32];
    ASSERT_EQ(ParseKeyText(kKey, secret), 32);
    HmacKey key, wrong;
    HmacSetKey(&key, secret, sizeof secret);
    secret[0] ^= 1;
    HmacSetKey(&wrong, secret, sizeof secret);
    Send(Datagram(1, &wrong, 'F')); // forged
    Send(Datagram(1, &key, 'A'));
    Send(Datagram(1, &key, 'A'));  // repeated
    Send(Datagram(2, &key, 'B'));
    EXPECT_EQ(Tags(2), (std::vector<uint8_t>{'A', 'B'}));
    int32_t c[VXL_NET_COUNTERS] = {};
    ASSERT_EQ(dll.NetResult(c, VXL_NET_COUNTERS), VXL_NET_COUNTERS);
    EXPECT_EQ(c[VXL_NET_ACCEPTED], 2);
    EXPECT_EQ(c[VXL_NET_KEY_FAILED], 1);
    EXPECT_EQ(c[VXL_NET_OUT_OF_ORDER], 1);
    EXPECT_EQ(c[VXL_NET_GAPS], 0);
}

} // namespace
