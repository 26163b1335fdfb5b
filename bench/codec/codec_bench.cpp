// How fast received line text becomes drawing calls: a screenful of the
// host's usual elements (polylines, text, fills, inverts, index and lamp
// elements) as hex-escaped lines, each copied as the line collector would,
// unescaped and dispatched against the do-nothing renderer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cgiin/bundles.h"
#include "cgiin/cgi_decode.h"
#include "cgiin/cgi_params.h"
#include "cgiout/cgi_encode.h"

namespace {

constexpr double kLineRate = 3840.0;   // bytes per second: 38400 baud, 10 bits a byte
constexpr int kLineBuffer = 2001;      // the line collector's 2000 characters and a NUL

struct Element {
  unsigned char bytes[CGI_LINE_SIZE];
  int len = 0;
  void op(std::initializer_list<unsigned char> code) {
    for (unsigned char c : code) bytes[len++] = c;
  }
  void num(int v) { len = cgi_add_int(bytes, len, static_cast<std::int16_t>(v)); }
  void pt(int h, int v) {
    num(h);
    num(v);
  }
  void text(const char* s) {
    bytes[len++] = CGI_SOS;
    while (*s) bytes[len++] = static_cast<unsigned char>(*s++);
    bytes[len++] = CGI_ST;
  }
};

// Lines as the host sends them, "$hh " per byte; the collector strips the CR.
std::vector<std::string> Screenful() {
  std::vector<Element> els;
  auto add = [&els](auto&& build) {
    Element e;
    build(e);
    els.push_back(e);
  };
  std::uint32_t seed = 12345;
  auto rnd = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(n));
  };
  add([](Element& e) { e.op({0x30, 0x34}); });   // clear
  for (int row = 0; row < 12; ++row) {
    add([&](Element& e) {
      e.op({0x35, 0x20});
      e.num(row % 4);
    });                     // line index
    add([&](Element& e) {   // polyline, 6 points
      e.op({0x20});
      for (int p = 0; p < 6; ++p) e.pt(rnd(320), rnd(240));
    });
    add([&](Element& e) {
      e.op({0x35, 0x30});
      e.num(row % 3);
    });   // text index
    add([&](Element& e) {
      e.op({0x23});
      e.pt(10, 220 - row * 18);
      e.text("TRACK 12  00:03:41:17");
    });
    add([&](Element& e) {
      e.op({0x36, 0x20});
      e.num(row % 2);
    });   // fill index
    add([&](Element& e) {
      e.op({0x26});
      e.pt(200, 220 - row * 18);
      e.pt(300, 236 - row * 18);
    });
    add([&](Element& e) {
      e.op({0x3A, 0x37});
      e.pt(0, 220 - row * 18);
      e.pt(320, 236 - row * 18);
    });
    add([&](Element& e) {
      e.op({0x37, 0x20});
      e.num(1 + row % 2);
      e.num(rnd(23));
    });   // lamp on/off
  }
  add([](Element& e) {
    e.op({0x37, 0x20});
    e.num(16);
    e.num(7);
  });   // lamp flashing
  std::vector<std::string> lines;
  for (Element& e : els) {
    e.bytes[e.len] = 0;
    pack_string(e.bytes, nullptr);
    lines.emplace_back(reinterpret_cast<const char*>(e.bytes));
  }
  return lines;
}

void BM_DecodeScreenful(benchmark::State& state) {
  init_bundles();
  const std::vector<std::string> lines = Screenful();
  std::size_t wire_bytes = 0;
  for (const std::string& l : lines) wire_bytes += l.size();   // each line with its CR
  static unsigned char buf[kLineBuffer];
  char name[CGI_NAME_SIZE];
  for (auto _ : state) {
    for (const std::string& l : lines) {
      const std::size_t n = l.size() - 1;   // without the CR
      std::memcpy(buf, l.data(), n);
      buf[n] = 0;
      unpack_string(buf);
      benchmark::DoNotOptimize(cgi_decode(buf, name));
    }
    benchmark::ClobberMemory();
  }
  const double total = static_cast<double>(wire_bytes) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
  state.counters["x_line_rate"] = benchmark::Counter(total / kLineRate,
                                                     benchmark::Counter::kIsRate);
  state.counters["lines"] = static_cast<double>(lines.size());
  state.counters["line_bytes"] = static_cast<double>(wire_bytes);
}
BENCHMARK(BM_DecodeScreenful);

}   // namespace
