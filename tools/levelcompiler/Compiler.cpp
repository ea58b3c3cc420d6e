/*
 * Drives the whole compile from map text to the bytes of a BSP file. CompileMap parses the text,
 * groups the brushes into the world and one model per brush entity, and gives each group a tree,
 * portals and faces. The world is also flooded from its point entities to find leaks, has its
 * outside filled and gets visibility data. BspWriter then collects the models, the lightmaps are
 * computed on its faces, and Finish joins everything. Problems are raised as CompileError.
 * CompileFile wraps this with reading the input and replacing the output through a temporary file.
 */
#include "Compiler.h"

#include "BspWriter.h"
#include "Faces.h"
#include "Lighting.h"
#include "MapBrushes.h"
#include "Portals.h"
#include "Vis.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace LevelCompiler
{
    namespace
    {
        // Rounds to whole units for use in messages: (1.6, -0.4, 64) is shown as (2 0 64).
        std::string FormatPoint(const Vec3& v)
        {
            std::ostringstream s;
            s << "(" << std::lround(v.x) << " " << std::lround(v.y) << " " << std::lround(v.z) << ")";
            return s.str();
        }

        // Prints the time since the previous call. The mark moves on even when nothing is printed,
        // so each stage is measured from the end of the last one.
        void Log(const CompileOptions& o, const std::string& what, std::chrono::steady_clock::time_point& t)
        {
            auto now = std::chrono::steady_clock::now();
            if (o.verbose)
                std::cout << "  " << what << ": " << std::chrono::duration<double>(now - t).count() << " s\n";
            t = now;
        }

        // Needs a tree whose portals are already made. Subdivision comes last, so it works on the
        // merged faces and its pieces are not joined again.
        void BuildModelFaces(Tree& tree, const std::vector<Brush>& brushes, const TexInfoSet& texinfos,
                             const PlaneSet& planes)
        {
            MakeFaces(tree, brushes, texinfos);
            MergeFaces(tree, planes);
            SubdivideFaces(tree, texinfos);
        }
    }

    // Writes the entities back as text and links brush entities to their models. modelOfEntity
    // needs one entry per entity: -1 for one without brushes, 0 for the world, otherwise the model
    // number.
    std::string EntityText(const MapFile& map, const std::vector<int>& modelOfEntity)
    {
        std::string out;
        for (size_t e = 0; e < map.entities.size(); ++e)
        {
            const MapEntity& ent = map.entities[e];
            out += "{\n";
            for (const auto& [k, v] : ent.keys)
            {
                // A brush entity's own "model" key gives way to the generated one, such as "*3"
                // for model 3, so the key does not appear twice. Entities without brushes keep
                // theirs.
                if (modelOfEntity[e] > 0 && k == "model") continue;
                out += "\"" + k + "\" \"" + v + "\"\n";
            }
            if (modelOfEntity[e] > 0)
                out += "\"model\" \"*" + std::to_string(modelOfEntity[e]) + "\"\n";
            out += "}\n";
        }
        return out;
    }

    // Compiles the text in memory and writes no file. The name is passed to the parser, and stats
    // may be null.
    std::vector<uint8_t> CompileMap(const std::string& text, const std::string& name, CompileStats* stats,
                                    const CompileOptions& options)
    {
        auto start = std::chrono::steady_clock::now();
        // Set before parsing, so the first logged stage includes the time ParseMap takes.
        auto t = start;
        MapFile map = ParseMap(text, name);

        PlaneSet planes;
        TexInfoSet texinfos;
        std::vector<int> brushEntity;
        std::vector<Brush> brushes = BuildBrushes(map, planes, texinfos, brushEntity);
        Log(options, "brushes", t);

        // Group the brushes: the world, then one model per brush entity in source order.
        std::vector<int> modelOfEntity(map.entities.size(), -1);
        std::vector<std::vector<int>> modelBrushes(1);
        // Entity 0 is taken as the world and owns model 0 even if it has no brushes, which is
        // checked below.
        modelOfEntity[0] = 0;
        for (size_t i = 0; i < brushes.size(); ++i)
        {
            int e = brushEntity[i];
            // An entity gets its number when its first brush turns up. Brushes that belong to
            // entities 0, 0, 3, 3 and 5 make entity 3 model 1 and entity 5 model 2.
            if (modelOfEntity[e] < 0)
            {
                modelOfEntity[e] = static_cast<int>(modelBrushes.size());
                modelBrushes.emplace_back();
            }
            modelBrushes[modelOfEntity[e]].push_back(static_cast<int>(i));
        }
        if (modelBrushes[0].empty())
            throw CompileError(map.Where(map.entities[0].line) + "the world (\"worldspawn\") has no brushes");

        // The world: tree, portals, flood from the point entities, fill the outside, faces, visibility.
        auto world = BuildBrushTree(brushes, modelBrushes[0], planes);
        MakeTreePortals(*world);
        Log(options, "world tree and portals", t);
        std::vector<FloodSource> sources;
        for (size_t e = 1; e < map.entities.size(); ++e)
        {
            const MapEntity& ent = map.entities[e];
            Vec3 origin;
            // Brush entities and entities without an origin give no point to flood from.
            if (!ent.brushes.empty() || !ent.VectorValue("origin", origin)) continue;
            FloodSource s;
            s.origin = origin;
            s.description = "entity \"" + ent.ClassName() + "\" (line " + std::to_string(ent.line) + ") at " +
                            FormatPoint(origin);
            sources.push_back(s);
        }
        int inside = 0;
        LeakReport leak = FloodFromEntities(*world, sources, inside);
        // Checked before the costly stages, so a leaking level stops here with the name and line
        // of the entity that reached the void.
        if (leak.leaked)
            throw CompileError(map.Where(1) + "leak: " + leak.source +
                               " can reach the void outside the level through an opening near " +
                               FormatPoint(leak.point) + "; the level is not written");
        if (inside == 0)
            throw CompileError(map.Where(1) +
                               "no point entity with an \"origin\" stands inside the level, so its inside cannot be told "
                               "from the void (add an \"info_player_start\")");
        // Runs after both checks, so the outside is filled only when the flood found an inside and
        // no leak. Faces and visibility are then made from the filled tree.
        FillOutside(*world);
        BuildModelFaces(*world, brushes, texinfos, planes);
        Log(options, "world faces", t);
        Visibility vis = ComputeVisibility(*world);
        Log(options, "visibility", t);

        std::vector<std::unique_ptr<Tree>> models;
        // Brush models get a tree, portals and faces, but no flood, filling or visibility of their
        // own.
        for (size_t m = 1; m < modelBrushes.size(); ++m)
        {
            auto tree = BuildBrushTree(brushes, modelBrushes[m], planes);
            MakeTreePortals(*tree);
            BuildModelFaces(*tree, brushes, texinfos, planes);
            models.push_back(std::move(tree));
        }
        Log(options, "brush models", t);

        // The trees are finished by now, so the bevels affect just the brush records. It must
        // happen before Finish, which reads the brushes and planes.
        for (Brush& b : brushes) AddBevels(b, planes);

        BspWriter writer(planes, texinfos, brushes);
        // The world goes first to become model 0. The rest follow in numbering order, so that "*N"
        // in the entity text names the right record.
        writer.AddModel(*world, world->mins, world->maxs);
        for (auto& m : models) writer.AddModel(*m, m->mins, m->maxs);

        std::vector<Light> lights = ReadLights(map);
        double ambient = 16;
        // Text that is not a number gives 0 here rather than the default.
        if (const std::string* a = map.entities[0].Find("_ambient")) ambient = std::atof(a->c_str());
        // Goes between the last AddModel and Finish: it needs the complete face list, and Finish
        // copies the light offsets stored in it.
        std::vector<uint8_t> lighting = ComputeLightmaps(writer.Faces(), texinfos, lights, *world, ambient);
        Log(options, "lighting", t);

        std::vector<uint8_t> file = writer.Finish(EntityText(map, modelOfEntity), vis.Lump(), lighting);
        if (stats)
        {
            stats->brushes = static_cast<int>(brushes.size());
            // Includes the world.
            stats->models = static_cast<int>(modelBrushes.size());
            stats->nodes = static_cast<int>(writer.NodeCount());
            stats->leaves = static_cast<int>(writer.LeafCount());
            stats->faces = static_cast<int>(writer.FaceCount());
            stats->clusters = vis.numClusters;
            stats->portals = vis.portalCount;
            stats->lights = static_cast<int>(lights.size());
            stats->lightingBytes = lighting.size();
            stats->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        return file;
    }

    // Compiles one file into another. The result goes to a temporary file beside the output first,
    // so a failed compile or write leaves an earlier output as it was.
    void CompileFile(const std::string& input, const std::string& output, CompileStats* stats,
                     const CompileOptions& options)
    {
        std::ifstream in(input, std::ios::binary);
        if (!in)
            throw CompileError(input + ": cannot open the file");
        std::stringstream buffer;
        buffer << in.rdbuf();
        // Done before any output is opened, so an error in the map creates no file.
        std::vector<uint8_t> bytes = CompileMap(buffer.str(), input, stats, options);
        std::string temp = output + ".tmp";
        {
            // The enclosing block ends the stream's life, which closes the file before it is
            // renamed.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (!out)
                throw CompileError(output + ": cannot write the file");
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out)
            {
                // Closed first, because some systems refuse to delete an open file.
                out.close();
                std::remove(temp.c_str());
                throw CompileError(output + ": writing failed");
            }
        }
        // The finished file takes its final name in one step. If that fails, the temporary file is
        // removed as well.
        if (std::rename(temp.c_str(), output.c_str()) != 0)
        {
            std::remove(temp.c_str());
            throw CompileError(output + ": cannot replace the file");
        }
    }
}
