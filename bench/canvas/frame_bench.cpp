// One frame of the foundation's drawing load at 1280x720, under the display the benchmark is run
// with (scripts/bench starts a virtual one): clear, 361 rectangles, 2 x 720 curtain lines, 110
// sprites in batches, 40 glyphs of text, and the stretch of the canvas over the window.
// Also the memory an idle canvas costs and what loading sprites costs on the graphics card.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "canvas/Bpixelarray.hpp"
#include "kit/window.h"
#include "../Probes.hpp"

namespace
{

using orb::AcuPos;
using orb::Bpixelarray;

const char *const spriteFiles[] = {"res/sprite/FUCK.png", "res/sprite/balise.png",
                                   "res/sprite/battery.png", "res/sprite/generator.png"};

std::string resource(const std::string &relative)
{
  return std::string(ORB_SOURCE_DIR) + "/" + relative;
}

void BM_Frame(benchmark::State &state)
{
  t_bunny_window *window = bunny_start(1280, 720, false, "bench");
  if (!window)
  {
    state.SkipWithError("no X display");
    return;
  }
  {
    auto canvas = std::make_shared<Bpixelarray>();
    canvas->Init(1280, 720);
    auto font = std::make_shared<Bpixelarray>();
    font->Init(resource("res/font.png"));
    std::vector<std::shared_ptr<Bpixelarray>> sprites;
    for (int i = 0; i < 110; ++i)
    {
      sprites.push_back(std::make_shared<Bpixelarray>());
      sprites.back()->Init(resource(spriteFiles[i % 4]));
    }
    const std::string text = "Score 000123  health 98  target Planet 7";
    std::vector<double> frames;
    std::clock_t cpuStart = std::clock();

    for (auto _ : state)
    {
      auto start = std::chrono::steady_clock::now();
      canvas->Clear(0xFF000000);
      for (int i = 0; i < 361; ++i)
        canvas->rectangle(AcuPos{double(i * 37 % 1260), double(i * 53 % 700)}, AcuPos{12, 12},
                          0xFF00FF00 + unsigned(i));
      bunny_set_geometry(canvas->GetClip(), BGY_QUADS, &canvas->shapeQueue, nullptr);
      canvas->shapeQueue.length = 0;
      for (int y = 0; y < 720; ++y)
      {
        canvas->setLine(AcuPos{0, double(y)}, AcuPos{199, double(y)}, 0xFF000000);
        canvas->setLine(AcuPos{1080, double(y)}, AcuPos{1279, double(y)}, 0xFF000000);
      }
      bunny_set_geometry(canvas->GetClip(), BGY_LINES, &canvas->lineQueue, nullptr);
      canvas->lineQueue.length = 0;
      for (int i = 0; i < 110; ++i)
        canvas->preparedTex(*sprites[i], AcuPos{double(i * 97 % 1200), double(i * 61 % 650)},
                            AcuPos{64, 64}, float(i) * 0.1f);
      canvas->displayTex();
      AcuPos at{640, 40};
      canvas->drawText(font, text, at, 1.0);

      double w = window->width, h = window->height;
      orb::Pos size = canvas->GetSize();
      s_bunny_vertex_array<4> present{4,
                                      {{{0, 0}, {0, 0}, 0},
                                       {{w, 0}, {size.x, 0}, 0},
                                       {{w, h}, {size.x, size.y}, 0},
                                       {{0, h}, {0, size.y}, 0}}};
      bunny_set_geometry(window, BGY_QUADS, &present, canvas->GetClip());
      bunny_display(window);
      std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
      frames.push_back(took.count());
    }
    // CPU time of every thread of the process (the software renderer draws on threads of its
    // own): what a frame costs when no other process competes for the cores.
    state.counters["cpu_ms_per_frame"] =
        1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC / double(frames.size());
    state.counters["median_ms"] = orb::bench::percentile(frames, 0.5);
    state.counters["p95_ms"] = orb::bench::percentile(frames, 0.95);
  }
  bunny_stop(window);
}
BENCHMARK(BM_Frame)->Iterations(600)->Unit(benchmark::kMillisecond);

// 500 idle canvases, the way every object of a world holds one.
void BM_FiveHundredCanvases(benchmark::State &state)
{
  for (auto _ : state)
  {
    double before = double(orb::bench::residentBytes());
    std::vector<std::shared_ptr<Bpixelarray>> canvases;
    for (int i = 0; i < 500; ++i)
      canvases.push_back(std::make_shared<Bpixelarray>());
    state.counters["resident_MB"] = (double(orb::bench::residentBytes()) - before) / 1e6;
    benchmark::DoNotOptimize(canvases.data());
  }
}
BENCHMARK(BM_FiveHundredCanvases)->Iterations(3)->Unit(benchmark::kMillisecond);

// 500 sprites loaded from files: pixels in memory only, no texture, no render target.
void BM_LoadFiveHundredSprites(benchmark::State &state)
{
  for (auto _ : state)
  {
    std::vector<std::shared_ptr<Bpixelarray>> sprites;
    for (int i = 0; i < 500; ++i)
    {
      sprites.push_back(std::make_shared<Bpixelarray>());
      sprites.back()->Init(resource(spriteFiles[i % 4]));
    }
    state.counters["render_targets"] = double(bunny_render_target_count());
    state.counters["textures"] = double(bunny_texture_count());
  }
}
BENCHMARK(BM_LoadFiveHundredSprites)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
