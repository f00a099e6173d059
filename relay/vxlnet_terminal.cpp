// vxlnet-terminal: a terminal on Linux, on the host build of the network
// library (the same sources as net/VxlRcv.dll over the system's sockets),
// for the many-terminal test and the LAN demo. Reads vxlrcv6.ini's network
// section from $VXL_WINDOWS_DIR as the DLL reads it from the Windows
// directory, and writes every record delivered as one line of 114
// hexadecimal digits (its 57 bytes).
//
//   vxlnet-terminal --seconds N [--stop-file PATH] [--records FILE] [--mqtt HOST[:PORT]]
//   vxlnet-terminal --replay RECORDED [--records FILE]
//
// Live: receives until N seconds have passed or PATH exists (looked at
// every 50 ms), then prints one line of counts. --replay: the reference, what
// the library delivers from exactly the datagrams the relay recorded
// (VxlRelay --record): each is sent to this terminal itself over the
// loopback interface, with 127.0.0.1 taken as the relay's address, and
// received before the next one is sent; a relay restart in the recording is
// followed as it is live.
//
// --mqtt (where built with libmosquitto): also the bridge to an MQTT
// broker, for consumers beyond the LAN: every record is published, retained
// (a late subscriber gets each item's last record at once), at QoS 0, to
// the topic vxlrcv/NUMBER,CLASS (the number in hexadecimal, as vxlrcv6.ini
// writes items), as one JSON object with the record's fields and its
// payload in hexadecimal.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/winsock_host.h"
#include "receiver/dll/library_state.h"
#include "receiver/net/net_state.h"
#if defined(VXL_MQTT)
#include <mosquitto.h>
#endif

namespace {

int records = 0;
#if defined(VXL_MQTT)
mosquitto* broker = nullptr;
long published = 0;

void Publish(const InfoRecord& r)
{
    char topic[64], json[256];
    std::snprintf(topic, sizeof topic, "vxlrcv/%X,%u", unsigned(r.Number), unsigned(r.Class));
    int n = std::snprintf(json, sizeof json,
                          "{\"number\":%u,\"class\":%u,\"flags\":%u,\"aux\":%d,\"segment\":%d,"
                          "\"explicit_length\":%d,\"segmented\":%u,\"payload\":\"",
                          unsigned(r.Number), unsigned(r.Class), unsigned(r.Flags), int(r.Aux), int(r.Segment),
                          int(r.ExplicitLength), unsigned(r.Segmented));
    const int length = r.PayloadLength < VXL_PAYLOAD_SIZE ? r.PayloadLength : VXL_PAYLOAD_SIZE;
    for (int i = 0; i < length; ++i)
        n += std::snprintf(json + n, sizeof json - size_t(n), "%02x", r.Payload[i]);
    n += std::snprintf(json + n, sizeof json - size_t(n), "\"}");
    if (mosquitto_publish(broker, nullptr, topic, n, json, 0, true) == MOSQ_ERR_SUCCESS)
        ++published;
}
#endif

void WriteRecords(FILE* out)
{
    const int n = ReceiveInfo();
    for (int i = 0; i < n; ++i) {
        InfoRecord r;
        if (!DataAcquisition(i, &r))
            continue;
        const auto* b = reinterpret_cast<const uint8_t*>(&r);
        for (size_t k = 0; k < sizeof r; ++k)
            std::fprintf(out, "%02x", b[k]);
        std::fputc('\n', out);
        ++records;
#if defined(VXL_MQTT)
        if (broker)
            Publish(r);
#endif
    }
}

void PrintCounts(const char* mode)
{
    int32_t c[VXL_NET_COUNTERS] = {};
    NetResult(c, VXL_NET_COUNTERS);
    int32_t packets = 0, decoded = 0;
    TestResult(&packets, &decoded);
    std::printf("%s: records %d packets %d decoded %d datagrams %d missing %d gaps %d out_of_order %d "
                "wrong_sender %d key_failed %d malformed %d restarts %d\n",
                mode, records, packets, decoded, c[VXL_NET_ACCEPTED], c[VXL_NET_MISSING], c[VXL_NET_GAPS],
                c[VXL_NET_OUT_OF_ORDER], c[VXL_NET_WRONG_SENDER], c[VXL_NET_KEY_FAILED], c[VXL_NET_MALFORMED],
                c[VXL_NET_RESTARTS]);
}

int Usage()
{
    std::fputs("usage: vxlnet-terminal --seconds N [--stop-file PATH] [--records FILE] [--mqtt HOST[:PORT]]\n"
               "                       [--register NUMBER,CLASS]...\n"
               "       vxlnet-terminal --replay RECORDED [--records FILE] [--register NUMBER,CLASS]...\n"
               "  --register: one more item, as vxlrcv6.ini writes it (the number in hexadecimal),\n"
               "              registered after InitRcv, as an application such as RcvBoard does\n",
               stderr);
    return 2;
}

int Replay(const char* recorded, FILE* out)
{
    std::ifstream in(recorded, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vxlnet-terminal: cannot read %s\n", recorded);
        return 1;
    }
    Net.RelayAddress = htonl(0x7F000001u);
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000001u);
    bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to = from;
    to.sin_port = htons(Net.Port);
    uint8_t length[2];
    std::vector<char> d;
    long datagrams = 0;
    while (in.read(reinterpret_cast<char*>(length), 2)) {
        const int size = length[0] | length[1] << 8;
        d.resize(size_t(size));
        if (!in.read(d.data(), size)) {
            std::fprintf(stderr, "vxlnet-terminal: %s ends inside a datagram\n", recorded);
            return 1;
        }
        if (sendto(s, d.data(), size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != size) {
            std::fprintf(stderr, "vxlnet-terminal: loopback send failed\n");
            return 1;
        }
        ++datagrams;
        // The datagram is on the socket once sendto returns (loopback);
        // received until nothing is left, held ones included.
        for (int round = 0; round < 8; ++round)
            WriteRecords(out);
    }
    closesocket(s);
    PrintCounts("replay");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 0;
    const char* stopFile = nullptr;
    const char* recordsFile = nullptr;
    const char* replay = nullptr;
    const char* mqtt = nullptr;
    struct Item {
        unsigned long number;
        int infoClass;
    };
    std::vector<Item> extra;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return Usage();
        if (a == "--seconds")
            seconds = std::atof(argv[++i]);
        else if (a == "--stop-file")
            stopFile = argv[++i];
        else if (a == "--records")
            recordsFile = argv[++i];
        else if (a == "--replay")
            replay = argv[++i];
        else if (a == "--mqtt")
            mqtt = argv[++i];
        else if (a == "--register") {
            // number,class with the number in hexadecimal, as the ini
            const char* v = argv[++i];
            char* end = nullptr;
            const unsigned long number = std::strtoul(v, &end, 16);
            if (end == v || *end != ',' || end[1] < '0' || end[1] > '7' || end[2] || number > 0xFFFFFFFul)
                return Usage();
            extra.push_back({number, end[1] - '0'});
        } else
            return Usage();
    }
    if (!replay && seconds <= 0)
        return Usage();
    FILE* out = stdout;
    if (recordsFile && !(out = std::fopen(recordsFile, "w"))) {
        std::fprintf(stderr, "vxlnet-terminal: cannot write %s\n", recordsFile);
        return 1;
    }
#if defined(VXL_MQTT)
    if (mqtt) {
        std::string host = mqtt;
        int brokerPort = 1883;
        if (const size_t colon = host.find(':'); colon != std::string::npos) {
            brokerPort = std::atoi(host.c_str() + colon + 1);
            host.resize(colon);
        }
        mosquitto_lib_init();
        broker = mosquitto_new("vxlnet-terminal", true, nullptr);
        if (!broker || mosquitto_connect(broker, host.c_str(), brokerPort, 30) != MOSQ_ERR_SUCCESS ||
            mosquitto_loop_start(broker) != MOSQ_ERR_SUCCESS) {
            std::fprintf(stderr, "vxlnet-terminal: cannot reach the MQTT broker at %s:%d\n", host.c_str(), brokerPort);
            return 1;
        }
    }
#else
    if (mqtt) {
        std::fprintf(stderr, "vxlnet-terminal: built without libmosquitto: no --mqtt\n");
        return 2;
    }
#endif
    ResetLibraryState();
    const int32_t init = InitRcv(nullptr, 0);
    if (init != VXL_INIT_NET_LISTENING) {
        std::fprintf(stderr, "vxlnet-terminal: InitRcv %d: %s\n", init,
                     init == VXL_INIT_BAD_PORT ? "the network section's relay address, port or key is missing or bad"
                                               : "the port cannot be bound");
        return 1;
    }
    for (const Item& item : extra)
        RegisterInfo(int32_t(item.number), item.infoClass);
    CtrlIntr(0);
    std::fprintf(stderr, "vxlnet-terminal: listening on UDP port %u\n", unsigned(Net.Port));
    int rc = 0;
    if (replay) {
        rc = Replay(replay, out);
    } else {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            struct stat st;
            if (elapsed >= seconds || (stopFile && ::stat(stopFile, &st) == 0))
                break;
            host::WaitReadable(Net.Socket, 50);
            WriteRecords(out);
        }
        WriteRecords(out);
        WriteRecords(out);
        PrintCounts("terminal");
    }
    RetrieveCard();
#if defined(VXL_MQTT)
    if (broker) {
        mosquitto_disconnect(broker); // after what is queued has gone out
        mosquitto_loop_stop(broker, false);
        mosquitto_destroy(broker);
        mosquitto_lib_cleanup();
        std::printf("mqtt: published %ld\n", published);
    }
#endif
    if (out != stdout)
        std::fclose(out);
    return rc;
}
