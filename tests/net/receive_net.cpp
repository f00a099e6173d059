// The network build over real UDP sockets on the loopback interface: what
// InitRcv makes of the network section, which datagrams are let in, and
// what a gap, a repeat, a restart and a forgery do to the records.
// Records are class-5 items (delivered without registration), built by the
// virtual card's own encoder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/winsock_host.h"
#include "receiver/dll/library_state.h"
#include "receiver/net/datagram.h"
#include "receiver/net/net_keys.h"
#include "receiver/net/net_state.h"
#include "receiver/registry/registry.h"
#include "sim/broadcast/encoder.h"
#include "tests/config/profile_dir.h"

namespace {

constexpr const char* kKeyText = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const uint32_t kLoopback = 0x0100007Fu; // 127.0.0.1 in network order

// A class-5 record's packet; `tag` makes its payload its own.
sim::Packet RecordPacket(int tag, uint8_t aux = 0)
{
    sim::RecordSpec r;
    r.infoClass = 5;
    r.number = 0x10001;
    r.aux = aux;
    r.explicitLength = 8;
    r.payload = {'R', 'E', 'C', uint8_t('0' + tag / 100 % 10), uint8_t('0' + tag / 10 % 10), uint8_t('0' + tag % 10), '.', '.'};
    return sim::EncodeRecord(r);
}

// A free UDP port for this test process (the suites run side by side).
uint16_t FreePort()
{
    for (int i = 0; i < 200; ++i) {
        const uint16_t port = uint16_t(20000 + (getpid() * 7 + i * 131) % 30000);
        SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = 0;
        const bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        closesocket(s);
        if (ok)
            return port;
    }
    return 0;
}

class Sender {
public:
    explicit Sender(uint32_t from = kLoopback)
    {
        s_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = from;
        bind(s_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~Sender() { closesocket(s_); }
    void Send(const std::vector<uint8_t>& d, uint16_t port)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = kLoopback;
        ASSERT_EQ(sendto(s_, reinterpret_cast<const char*>(d.data()), int(d.size()), 0,
                         reinterpret_cast<sockaddr*>(&to), sizeof to),
                  int(d.size()));
    }

private:
    SOCKET s_;
};

struct RelayRun {
    uint32_t seconds = 1767225600u;
    uint16_t ms = 0;
};

std::vector<uint8_t> Datagram(const RelayRun& run, uint32_t sequence, const std::vector<sim::Packet>& packets,
                              const HmacKey* key)
{
    std::vector<uint8_t> d(kDatagramMaxBytes);
    DatagramHeader h;
    h.packets = uint8_t(packets.size());
    h.magazine = 1;
    h.channel = 40;
    h.startSeconds = run.seconds;
    h.startMs = run.ms;
    h.sequence = sequence;
    for (size_t i = 0; i < packets.size(); ++i)
        std::copy(packets[i].begin(), packets[i].end(), d.begin() + kDatagramHeaderSize + long(i) * kPacketSize);
    d.resize(size_t(SealDatagram(d.data(), h, key)));
    return d;
}

class NetReceive : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLibraryState();
        ResetNetState();
        host::ResetWinsock();
        port = FreePort();
        ASSERT_NE(port, 0);
    }
    void TearDown() override { ResetNetState(); }

    // The network section, as a terminal's set-up would write it.
    void Configure(const std::string& relay, const std::string& key, const std::string& extra = "")
    {
        std::string ini = "[" VXL_SECTION_NETWORK "]\r\n" VXL_KEY_RELAY "=" + relay + "\r\n" VXL_KEY_NET_PORT "=" +
                          std::to_string(port) + "\r\n";
        if (!key.empty())
            ini += VXL_KEY_KEY "=" + key + "\r\n";
        ini += extra;
        dir.Put(ini);
    }

    int32_t Start(const std::string& key = "", void* window = nullptr)
    {
        Configure("127.0.0.1", key);
        return InitRcv(window, 0x4A11);
    }

    HmacKey Key() const
    {
        uint8_t secret[32];
        ParseKeyText(kKeyText, secret);
        HmacKey k;
        HmacSetKey(&k, secret, sizeof secret);
        return k;
    }

    // The payload tags of the records one ReceiveInfo delivers.
    std::vector<int> Receive()
    {
        std::vector<int> tags;
        const int n = ReceiveInfo();
        for (int i = 0; i < n; ++i) {
            InfoRecord r;
            EXPECT_EQ(DataAcquisition(i, &r), 1);
            tags.push_back((r.Payload[3] - '0') * 100 + (r.Payload[4] - '0') * 10 + (r.Payload[5] - '0'));
        }
        return tags;
    }

    int32_t Count(int index)
    {
        int32_t c[VXL_NET_COUNTERS] = {};
        EXPECT_EQ(NetResult(c, VXL_NET_COUNTERS), VXL_NET_COUNTERS);
        return c[index];
    }

    int32_t Decoded()
    {
        int32_t packets = 0, decoded = 0;
        TestResult(&packets, &decoded);
        return decoded;
    }

    WindowsDirectory dir;
    uint16_t port = 0;
    RelayRun run;
};

TEST_F(NetReceive, InitRcvResults)
{
    struct Case {
        const char* what;
        std::string relay, key, extra;
        int32_t expected;
    };
    const Case cases[] = {
        {"listening, no key", "127.0.0.1", "", "", VXL_INIT_NET_LISTENING},
        {"listening, with a key", "127.0.0.1", kKeyText, "", VXL_INIT_NET_LISTENING},
        {"no relay address", "", "", "", VXL_INIT_BAD_PORT},
        {"relay address not dotted", "relay-pc", "", "", VXL_INIT_BAD_PORT},
        {"relay address 255.255.255.255", "255.255.255.255", "", "", VXL_INIT_BAD_PORT},
        {"key too short", "127.0.0.1", "0001020304050607", "", VXL_INIT_BAD_PORT},
        {"key not hexadecimal", "127.0.0.1", std::string(kKeyText).replace(0, 1, "x"), "", VXL_INIT_BAD_PORT},
        {"group not a multicast address", "127.0.0.1", "", VXL_KEY_GROUP "=10.0.0.1\r\n", VXL_INIT_BAD_PORT},
    };
    for (const Case& c : cases) {
        ResetNetState();
        Configure(c.relay, c.key, c.extra);
        EXPECT_EQ(InitRcv(nullptr, 0), c.expected) << c.what;
        EXPECT_EQ(Net.Socket != INVALID_SOCKET, c.expected == VXL_INIT_NET_LISTENING) << c.what;
    }
    // No configuration file at all: nothing to listen for.
    ResetNetState();
    dir.Remove();
    EXPECT_EQ(InitRcv(nullptr, 0), VXL_INIT_BAD_PORT);
}

TEST_F(NetReceive, PortAlreadyTakenIsNoSource)
{
    // A socket of another program on the port, without address reuse.
    SOCKET other = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(Start(), VXL_INIT_NO_CARD);
    EXPECT_EQ(TestPcVersion(), 0);
    closesocket(other);
}

TEST_F(NetReceive, RegistersTheConfiguredItemsAndTheCardKeysAreIgnored)
{
    Configure("127.0.0.1", "",
              "[信息类登记 REGISTER_INFO]\r\n信息类1=2,1\r\n信息类13=22,2\r\n"
              "[Vexlor图文接收卡 VXL_CARD]\r\n口地址PORT=768\r\n杂志号MAGAZINE=9\r\n");
    EXPECT_EQ(InitRcv(nullptr, 0), VXL_INIT_NET_LISTENING);
    EXPECT_EQ(RegistryRoom.ItemCount, 2);
    EXPECT_EQ(RegistryRoom.ItemTable[0].number, 2u);
    EXPECT_EQ(RegistryRoom.ItemTable[1].number, 34u);
    EXPECT_EQ(Tuner(), 1);
}

TEST_F(NetReceive, NotificationIsWsaAsyncSelectToTheApplicationsWindow)
{
    void* window = reinterpret_cast<void*>(0x1234);
    ASSERT_EQ(Start("", window), VXL_INIT_NET_LISTENING);
    ASSERT_FALSE(host::Winsock().selects.empty());
    const host::AsyncSelect on = host::Winsock().selects.back();
    EXPECT_EQ(on.window, window);
    EXPECT_EQ(on.message, 0x4A11u);
    EXPECT_EQ(on.events, FD_READ);
    CtrlIntr(0);
    EXPECT_EQ(host::Winsock().selects.back().events, 0);
    CtrlIntr(1);
    EXPECT_EQ(host::Winsock().selects.back().events, FD_READ);
    EXPECT_EQ(host::Winsock().selects.back().message, 0x4A11u);
    RetrieveCard();
    EXPECT_EQ(Net.Socket, INVALID_SOCKET);
    EXPECT_EQ(host::Winsock().selects.back().events, 0);
}

TEST_F(NetReceive, RecordsInOrderAndOnlyFromTheRelay)
{
    ASSERT_EQ(Start(), VXL_INIT_NET_LISTENING);
    Sender relay, rogue(0x0200007Fu); // 127.0.0.2
    rogue.Send(Datagram(run, 1, {RecordPacket(900)}, nullptr), port);
    relay.Send(Datagram(run, 1, {RecordPacket(1), RecordPacket(2)}, nullptr), port);
    rogue.Send(Datagram(run, 2, {RecordPacket(901)}, nullptr), port);
    relay.Send(Datagram(run, 2, {RecordPacket(3)}, nullptr), port);
    EXPECT_EQ(Receive(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Count(VXL_NET_ACCEPTED), 2);
    EXPECT_EQ(Count(VXL_NET_WRONG_SENDER), 2);
    EXPECT_EQ(Count(VXL_NET_PACKETS), 3);
    EXPECT_EQ(Count(VXL_NET_GAPS), 0);
    EXPECT_EQ(Receive(), std::vector<int>{});
}

TEST_F(NetReceive, KeyedCheckRefusesForgedAndUnkeyed)
{
    ASSERT_EQ(Start(kKeyText), VXL_INIT_NET_LISTENING);
    const HmacKey key = Key();
    uint8_t zero[32] = {};
    HmacKey wrong;
    HmacSetKey(&wrong, zero, sizeof zero);
    Sender relay;
    relay.Send(Datagram(run, 1, {RecordPacket(900)}, nullptr), port); // from the relay's address, no check
    relay.Send(Datagram(run, 1, {RecordPacket(901)}, &wrong), port);  // forged: another key
    std::vector<uint8_t> altered = Datagram(run, 1, {RecordPacket(902)}, &key);
    altered[kDatagramHeaderSize + 30] ^= 0x40; // a payload bit changed after sealing
    relay.Send(altered, port);
    relay.Send(Datagram(run, 1, {RecordPacket(1)}, &key), port);
    EXPECT_EQ(Receive(), std::vector<int>{1});
    EXPECT_EQ(Count(VXL_NET_KEY_FAILED), 3);
    EXPECT_EQ(Count(VXL_NET_ACCEPTED), 1);
}

TEST_F(NetReceive, RepeatedAndOutOfOrderAreDroppedGapsCounted)
{
    ASSERT_EQ(Start(kKeyText), VXL_INIT_NET_LISTENING);
    const HmacKey key = Key();
    Sender relay;
    const std::vector<uint8_t> first = Datagram(run, 1, {RecordPacket(1)}, &key);
    relay.Send(first, port);
    relay.Send(first, port);                                         // a repeat (replayed)
    relay.Send(Datagram(run, 4, {RecordPacket(4)}, &key), port);     // 2 and 3 lost
    relay.Send(Datagram(run, 3, {RecordPacket(3)}, &key), port);     // late: out of order
    relay.Send(Datagram(run, 5, {RecordPacket(5)}, &key), port);
    std::vector<int> all;
    for (int call = 0; call < 4; ++call)
        for (int t : Receive())
            all.push_back(t);
    EXPECT_EQ(all, (std::vector<int>{1, 4, 5}));
    EXPECT_EQ(Count(VXL_NET_OUT_OF_ORDER), 2);
    EXPECT_EQ(Count(VXL_NET_GAPS), 1);
    EXPECT_EQ(Count(VXL_NET_MISSING), 2);
    EXPECT_EQ(Count(VXL_NET_ACCEPTED), 3);
}

// A damaged copy that the vote over the two packets before it repairs (they
// differ from it in fewer than five bytes): repaired when nothing was lost
// in between, not when a gap lies between them.
TEST_F(NetReceive, GapResetsTheRepairHistory)
{
    sim::Packet damaged = RecordPacket(7);
    damaged[30] ^= 0x11; // two payload bytes: the check value refuses it
    damaged[31] ^= 0x22;
    const std::vector<sim::Packet> before = {RecordPacket(7, 1), RecordPacket(7, 2)}; // differ in the aux byte only
    struct Case {
        const char* what;
        uint32_t secondSequence;
        int decodedByTheDamagedCopy;
    };
    const Case cases[] = {{"no gap", 2, 1}, {"a gap", 3, 0}};
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(Start(), VXL_INIT_NET_LISTENING) << c.what;
        Sender relay;
        relay.Send(Datagram(run, 1, before, nullptr), port);
        relay.Send(Datagram(run, c.secondSequence, {damaged}, nullptr), port);
        // Both datagrams wait on the socket: the drain holds the one after
        // the gap until the packets before it have been examined.
        Receive();
        Receive();
        EXPECT_EQ(Decoded(), 2 + c.decodedByTheDamagedCopy) << c.what;
        ResetNetState();
    }
}

TEST_F(NetReceive, HeldDatagramIsAnnouncedWhenNotificationComesBackOn)
{
    void* window = reinterpret_cast<void*>(0x5678);
    ASSERT_EQ(Start("", window), VXL_INIT_NET_LISTENING);
    Sender relay;
    relay.Send(Datagram(run, 1, {RecordPacket(1)}, nullptr), port);
    relay.Send(Datagram(run, 3, {RecordPacket(3)}, nullptr), port);
    CtrlIntr(0);
    EXPECT_EQ(Receive(), std::vector<int>{1});
    host::Winsock().posts.clear();
    CtrlIntr(1);
    ASSERT_EQ(host::Winsock().posts.size(), 1u);
    EXPECT_EQ(host::Winsock().posts[0].window, window);
    EXPECT_EQ(host::Winsock().posts[0].message, 0x4A11u);
    CtrlIntr(0);
    EXPECT_EQ(Receive(), std::vector<int>{3});
    host::Winsock().posts.clear();
    CtrlIntr(1);
    EXPECT_TRUE(host::Winsock().posts.empty());
}

TEST_F(NetReceive, RelayRestartIsFollowedAndTheOldRunRefused)
{
    ASSERT_EQ(Start(kKeyText), VXL_INIT_NET_LISTENING);
    const HmacKey key = Key();
    Sender relay;
    RelayRun later = run;
    later.ms = 1; // a millisecond later is a later start
    relay.Send(Datagram(run, 1, {RecordPacket(1)}, &key), port);
    relay.Send(Datagram(run, 2, {RecordPacket(2)}, &key), port);
    std::vector<int> all = Receive();
    relay.Send(Datagram(later, 1, {RecordPacket(11)}, &key), port);
    relay.Send(Datagram(run, 3, {RecordPacket(3)}, &key), port); // the old run, replayed
    relay.Send(Datagram(later, 2, {RecordPacket(12)}, &key), port);
    for (int call = 0; call < 3; ++call)
        for (int t : Receive())
            all.push_back(t);
    EXPECT_EQ(all, (std::vector<int>{1, 2, 11, 12}));
    EXPECT_EQ(Count(VXL_NET_RESTARTS), 1);
    EXPECT_EQ(Count(VXL_NET_OUT_OF_ORDER), 1);
    EXPECT_EQ(Count(VXL_NET_GAPS), 0);
}

TEST_F(NetReceive, MalformedDatagramsAreRefused)
{
    ASSERT_EQ(Start(), VXL_INIT_NET_LISTENING);
    Sender relay;
    relay.Send({'V', 'X', 'L'}, port);
    std::vector<uint8_t> d = Datagram(run, 1, {RecordPacket(900)}, nullptr);
    d[0] = 'W';
    relay.Send(d, port);
    relay.Send(std::vector<uint8_t>(2000, 0x55), port); // longer than any datagram of ours
    relay.Send(Datagram(run, 1, {RecordPacket(1)}, nullptr), port);
    EXPECT_EQ(Receive(), std::vector<int>{1});
    EXPECT_EQ(Count(VXL_NET_MALFORMED), 3);
}

TEST_F(NetReceive, PacketsBeyondStagingWaitForTheNextCall)
{
    ASSERT_EQ(Start(), VXL_INIT_NET_LISTENING);
    Sender relay;
    // 7 full datagrams of 35 distinct records: 245 packets, more than the
    // 200 that StagingBuffer holds and more than 99 records a call.
    int tag = 0;
    for (uint32_t seq = 1; seq <= 7; ++seq) {
        std::vector<sim::Packet> packets;
        for (int i = 0; i < kDatagramMaxPackets; ++i)
            packets.push_back(RecordPacket(tag++));
        relay.Send(Datagram(run, seq, packets, nullptr), port);
    }
    std::vector<int> all;
    for (int call = 0; call < 10; ++call)
        for (int t : Receive())
            all.push_back(t);
    ASSERT_EQ(all.size(), 245u);
    for (int i = 0; i < 245; ++i)
        EXPECT_EQ(all[size_t(i)], i);
    EXPECT_EQ(Count(VXL_NET_GAPS), 0);
}

} // namespace
