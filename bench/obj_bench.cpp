// Throughput of Mesh::from_obj against tinyobjloader on the same texts: a
// large generated mesh, the demo's model and a text of positions only. After
// the usual table it prints MB/s (10^6 bytes) for both readers and the ratio.

#include "main/assets.hpp"
#include "mesh/obj.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <tiny_obj_loader.h>

#include <cstddef>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>

namespace {

// A 300 x 200 grid: 60 000 positions, each with its own texture coordinate
// and normal, so 60 000 distinct corners; its 119 002 triangles are repeated
// until there are 1 000 000 faces.
const std::string& large_text() {
    // The text is built once, on the first call, and kept for the rest of the process, so the
    // orvel and tinyobjloader runs both read the same bytes. main calls this before registering,
    // so building it is never timed.
    static const std::string text = [] {
        constexpr int columns = 300;
        constexpr int rows = 200;
        constexpr int faces = 1'000'000;
        std::string out;
        // Reserves 64 << 20 = 67 108 864 bytes before appending.
        out.reserve(64 << 20);
        // The fixed seed 7 gives the same jitter, and so the same text, on every run.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> jitter(-0.01F, 0.01F);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                // Positions lie on a 0.01 grid: column 299 and row 199 give x 2.99 and y 1.99,
                // with z jittered in [-0.01, 0.01).
                out += fmt::format("v {:.6f} {:.6f} {:.6f}\n", column * 0.01, row * 0.01, jitter(random));
            }
        }
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                // Dividing by columns - 1 and rows - 1 makes the last column and row reach exactly
                // 1.0 (299 / 299).
                out += fmt::format("vt {:.6f} {:.6f}\n", column / double{columns - 1}, row / double{rows - 1});
            }
        }
        for (int k = 0; k < rows * columns; ++k) {
            out += fmt::format("vn {:.6f} {:.6f} {:.6f}\n", jitter(random), jitter(random), 1.0F);
        }
        int written = 0;
        // Each pass over the grid writes 199 × 299 quads as two triangles, 119 002 faces. About
        // 8.4 passes reach the total, and the written < faces checks stop the last pass partway
        // through the grid.
        while (written < faces) {
            for (int row = 0; row + 1 < rows && written < faces; ++row) {
                for (int column = 0; column + 1 < columns && written < faces; ++column) {
                    // OBJ indices start at 1. For row 0, column 0: a = 1, b = 2, c = 301, d = 302,
                    // giving the faces 1 2 302 and 1 302 301.
                    const int a = row * columns + column + 1;
                    const int b = a + 1;
                    const int c = a + columns;
                    const int d = c + 1;
                    out += fmt::format("f {0}/{0}/{0} {1}/{1}/{1} {2}/{2}/{2}\n", a, b, d);
                    // The second triangle is written only while the count is still below faces, so
                    // the total never passes it.
                    if (++written < faces) out += fmt::format("f {0}/{0}/{0} {1}/{1}/{1} {2}/{2}/{2}\n", a, d, c);
                    ++written;
                }
            }
        }
        return out;
    }();
    return text;
}

const std::string& model_text() {
    static const std::string text(orvel::main::assets::model());
    return text;
}

// One million "v" lines in the model's number style.
const std::string& positions_text() {
    static const std::string text = [] {
        std::string out;
        out.reserve(40 << 20);
        // The seed 11 fixes the text. Each coordinate falls in [-10, 10) and is printed with six
        // decimals.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> coordinate(-10.0F, 10.0F);
        for (int k = 0; k < 1'000'000; ++k) {
            out += fmt::format("v {:.6f} {:.6f} {:.6f}\n", coordinate(random), coordinate(random), coordinate(random));
        }
        return out;
    }();
    return text;
}

// Every iteration parses the whole text. On a failed parse, the error ends the benchmark instead
// of timing a partial run.
void read_with_orvel(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto mesh = orvel::mesh::Mesh::from_obj(text);
        if (!mesh) {
            state.SkipWithError(describe(mesh.error()).c_str());
            break;
        }
        benchmark::DoNotOptimize(mesh->indices.data());
    }
    // Iterations times bytes lets the library report bytes_per_second, the counter RatioReporter
    // reads.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void read_with_tinyobjloader(benchmark::State& state, const std::string& text) {
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    for (auto _ : state) {
        // A fresh reader for each iteration, so every parse starts empty, as from_obj does.
        tinyobj::ObjReader reader;
        if (!reader.ParseFromString(text, "", config)) {
            state.SkipWithError(reader.Error().c_str());
            break;
        }
        benchmark::DoNotOptimize(reader.GetAttrib().vertices.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The console table, then one line per text comparing the two readers.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps one rate per benchmark name. A plain run fills the slot until a median aggregate
    // arrives; after that, the median's flag stops any later plain run from replacing it. Mean and
    // other aggregates are skipped.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const auto rate = run.counters.find("bytes_per_second");
            if (rate == run.counters.end()) continue;
            auto& slot = rates_[run.run_name.function_name];
            if (median || !slot.second) slot = {rate->second.value, median};
        }
    }

    // A text missing either reader's rate, because it failed or was filtered out, prints no line.
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* text : {"large", "model", "v_only"}) {
            const auto ours = rates_.find(fmt::format("{}/orvel", text));
            const auto theirs = rates_.find(fmt::format("{}/tinyobjloader", text));
            if (ours == rates_.end() || theirs == rates_.end()) continue;
            // A ratio above 1 means orvel read faster: 300 against 150 MB/s gives 2.00.
            const double ours_mb = ours->second.first / 1e6;
            const double theirs_mb = theirs->second.first / 1e6;
            std::printf("%-7s orvel %8.1f MB/s   tinyobjloader %8.1f MB/s   ratio %5.2f\n", text, ours_mb, theirs_mb,
                        ours_mb / theirs_mb);
        }
    }

private:
    // Keyed by function name, such as "large/orvel". The bool is true once the rate comes from a
    // median.
    std::map<std::string, std::pair<double, bool>> rates_; // bytes per second, from a median
};

} // namespace

int main(int argc, char** argv) {
    // All three texts are built here, before any benchmark runs. std::cref hands the benchmarks a
    // reference to each static string, which lives until exit.
    const std::pair<const char*, const std::string& (*)()> texts[] = {
        {"large", large_text}, {"model", model_text}, {"v_only", positions_text}};
    for (const auto& [name, text] : texts) {
        const std::string& body = text();
        benchmark::RegisterBenchmark(fmt::format("{}/orvel", name).c_str(), read_with_orvel, std::cref(body))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(fmt::format("{}/tinyobjloader", name).c_str(), read_with_tinyobjloader,
                                     std::cref(body))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows, so anything left over is an error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
