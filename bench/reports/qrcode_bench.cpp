// QR encoding beside libqrencode (the qrencode tool's library), on the same
// text, level and version, in the same run:
//
// BM_QrCode/0 and BM_Qrencode/0: a short URL at level M (version 3);
// BM_QrCode/1 and BM_Qrencode/1: 2,900 bytes at level L (version 40).
// Both build the whole symbol with its automatic mask choice.
// BM_QrCodeBytes/N: N bytes at level L (versions 14, 22 and 32): the cost
// must grow no faster than the symbol's modules.

#include <benchmark/benchmark.h>

#include <qrencode.h>

#include <string>

#include "qzqrcode/qzqrcode.h"

using namespace qz;

namespace {

std::string Text(int Case)
{
    return Case == 0 ? std::string("https://example.org/report?id=12345") : std::string(2900, 'y');
}

TQRCodeEcc Level(int Case)
{
    return Case == 0 ? TQRCodeEcc::eccMedium : TQRCodeEcc::eccLow;
}

void BM_QrCode(benchmark::State& State)
{
    const std::string text = Text(int(State.range(0)));
    const TQRCodeGenLibByteArray bytes(text.begin(), text.end());
    int version = 0;
    for (auto _ : State) {
        IQrCode q = TQrCode::EncodeSegments({ TQrSegment::MakeBytes(bytes) }, Level(int(State.range(0))), 1, 40, -1, false);
        version = q->GetVersion();
        benchmark::DoNotOptimize(q.get());
    }
    State.counters["version"] = version;
}

void BM_Qrencode(benchmark::State& State)
{
    const std::string text = Text(int(State.range(0)));
    const QRecLevel level = State.range(0) == 0 ? QR_ECLEVEL_M : QR_ECLEVEL_L;
    int version = 0;
    for (auto _ : State) {
        QRcode* q = QRcode_encodeString8bit(text.c_str(), 0, level);
        if (!q) {
            State.SkipWithError("libqrencode failed");
            return;
        }
        version = q->version;
        benchmark::DoNotOptimize(q->data);
        QRcode_free(q);
    }
    State.counters["version"] = version;
}

void BM_QrCodeBytes(benchmark::State& State)
{
    const TQRCodeGenLibByteArray bytes(size_t(State.range(0)), 'z');
    int version = 0;
    for (auto _ : State) {
        IQrCode q = TQrCode::EncodeSegments({ TQrSegment::MakeBytes(bytes) }, TQRCodeEcc::eccLow, 1, 40, -1, false);
        version = q->GetVersion();
        benchmark::DoNotOptimize(q.get());
    }
    State.counters["version"] = version;
    State.SetBytesProcessed(int64_t(State.iterations()) * State.range(0));
}

} // namespace

BENCHMARK(BM_QrCode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Qrencode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QrCodeBytes)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
