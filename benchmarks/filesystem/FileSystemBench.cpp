// Lookup and opening in a directory of 10,000 files, a pak of 10,000 entries and a zip of 10,000
// entries: run build/<config>/benchmarks/bench_filesystem.
#include "ArchiveWriters.h"
#include "ScratchDir.h"

#include "filesystem/File.h"
#include "filesystem/FileSystem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Vandrel;

namespace
{
    const int kEntries = 10000;
    const size_t kEntrySize = 1024;

    // Padding to five digits gives every name the same length and makes text order equal number
    // order, from file00000.dat to file09999.dat.
    std::string EntryName(int i)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "files/file%05d.dat", i);
        return name;
    }

    // The index goes in as the second argument, so the tree, the pak and the zip ask for the same
    // bytes under the same name.
    std::string EntryData(int i)
    {
        std::string data = PatternBytes(kEntrySize, static_cast<size_t>(i));
        return data;
    }

    // The three archives, written once for the whole run.
    struct Fixtures
    {
        // Declared first, so the directory is made before the constructor writes into it and goes
        // away last.
        ScratchDir dir;
        std::string directory, pak, zip;

        Fixtures()
        {
            directory = dir / "tree";
            for (int i = 0; i < kEntries; ++i)
                dir.Write("tree/" + EntryName(i), EntryData(i));
            // The pak writer takes all its entries first and writes them in one call, while the
            // zip writer is given its path at the start and ends with the constructor, before a
            // benchmark can open the zip.
            PakWriter pakWriter;
            for (int i = 0; i < kEntries; ++i)
                pakWriter.Add(EntryName(i), EntryData(i));
            pak = dir / "big.pak";
            pakWriter.Write(pak);
            zip = dir / "big.zip";
            ZipWriter zipWriter(zip);
            for (int i = 0; i < kEntries; ++i)
                zipWriter.Add(EntryName(i), EntryData(i));
        }
    };

    // Built at the first call and then shared. Callers reach it before their timing loops, so
    // writing the 30,000 entries is not measured.
    Fixtures& TheFixtures()
    {
        static Fixtures fixtures;
        return fixtures;
    }

    // The reference stays valid for the whole run because it points into the static fixtures.
    const std::string& ArchivePath(int kind)
    {
        Fixtures& f = TheFixtures();
        return kind == 0 ? f.directory : kind == 1 ? f.pak : f.zip;
    }

    void Label(benchmark::State& state)
    {
        // The order must match the kinds in ArchivePath, and DenseRange(0, 2) keeps the index
        // within the three names.
        static const char* names[] = {"directory", "pak", "zip"};
        state.SetLabel(names[state.range(0)]);
    }

    void BM_Mount(benchmark::State& state)
    {
        const std::string& path = ArchivePath(static_cast<int>(state.range(0)));
        for (auto _ : state)
        {
            // The file system lives for one iteration, so its destruction is timed together with
            // the mounting.
            FileSystem fs;
            fs.AddArchive(path.c_str());
        }
        Label(state);
    }

    // The exact name of the last entry: a walk over every name.
    void BM_FindFileLast(benchmark::State& state)
    {
        FileSystem fs;
        fs.AddArchive(ArchivePath(static_cast<int>(state.range(0))).c_str());
        // Made before the loop, so that building the string is not timed.
        const String name = EntryName(kEntries - 1).c_str();
        for (auto _ : state)
            benchmark::DoNotOptimize(fs.FindFile(name));
        Label(state);
    }

    // A wildcard pattern that matches nothing: every name is tried with back-tracking.
    void BM_FindFileWildcardMiss(benchmark::State& state)
    {
        FileSystem fs;
        fs.AddArchive(ArchivePath(static_cast<int>(state.range(0))).c_str());
        // Every entry ends in .dat, so no name can match this pattern.
        const String pattern = "FILES/*.tga";
        for (auto _ : state)
            benchmark::DoNotOptimize(fs.FindFile(pattern));
        Label(state);
    }

    // Look an entry up by name, open it and read it whole; the entries are taken in turn.
    void BM_OpenAndRead(benchmark::State& state)
    {
        FileSystem fs;
        fs.AddArchive(ArchivePath(static_cast<int>(state.range(0))).c_str());
        // Every 97th entry, from 0 to 9991, gives 104 names spread over the whole archive instead
        // of neighbours.
        std::vector<String> names;
        for (int i = 0; i < kEntries; i += 97)
            names.push_back(EntryName(i).c_str());
        std::vector<char> buffer(kEntrySize);
        size_t next = 0;
        for (auto _ : state)
        {
            // The lookup by name is part of the time here, and so is closing the file at the end
            // of the iteration.
            std::unique_ptr<File> file(fs.OpenFile(names[next]));
            benchmark::DoNotOptimize(file->Read(buffer.data(), kEntrySize));
            next = (next + 1) % names.size();
        }
        // Counts one whole entry of 1024 bytes for each iteration.
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntrySize);
        Label(state);
    }

    // Open a found handle and map it (what the loaders do).
    void BM_OpenAndMap(benchmark::State& state)
    {
        FileSystem fs;
        fs.AddArchive(ArchivePath(static_cast<int>(state.range(0))).c_str());
        // Found once outside the loop, so only opening and mapping are timed.
        const FileHandle handle = fs.FindFile(EntryName(kEntries / 2).c_str());
        for (auto _ : state)
        {
            std::unique_ptr<File> file(fs.OpenFile(handle));
            // Declared after the file, so the mapping is destroyed before the file it came from.
            std::unique_ptr<FileMapping> mapping(file->CreateMapping());
            // Reading the last byte, at offset 1023, makes the iteration use the mapped data and
            // not just set it up.
            benchmark::DoNotOptimize(static_cast<const char*>(mapping->GetData())[kEntrySize - 1]);
        }
        Label(state);
    }
}

BENCHMARK(BM_Mount)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFileLast)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindFileWildcardMiss)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenAndRead)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenAndMap)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
