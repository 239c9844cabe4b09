/*
 * Builds the ray scene of a RenderScene and estimates what its geometry costs in bytes. The extent
 * found over all objects sets the RayScene's coordinate bound, and per-mesh placement counts let
 * Instanced choose between a copy and an instance. Objects are added in their order in `objects`,
 * so a hit's object index is its index there. The estimate makes the same choice from mesh sizes
 * alone and charges each shared structure once per mesh.
 */
#include "render_scene.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "core/shortage.h"

namespace kvr {

namespace {

// How many objects place each mesh.
std::unordered_map<const TriangleMesh*, uint32_t> placements(const RenderScene& scene) {
    std::unordered_map<const TriangleMesh*, uint32_t> count;
    // Keyed by mesh pointer, so only objects holding the same mesh object share a count; two equal
    // meshes are counted apart.
    for (const auto& o : scene.objects) ++count[o->mesh.get()];
    return count;
}

// The largest coordinate magnitude a placed vertex may have: per object, its
// translation plus its axis scales times its mesh's largest coordinate.
double geometryExtent(const RenderScene& scene) {
    std::unordered_map<const TriangleMesh*, float> largest;
    double extent = 0;
    for (const auto& o : scene.objects) {
        // A mesh's largest coordinate is scanned on its first object only; later objects placing
        // it reuse the value.
        auto [found, added] = largest.try_emplace(o->mesh.get(), 0.0f);
        if (added)
            for (const Vec3& p : o->mesh->positions)
                found->second = std::max({found->second, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        const AffineMap& m = o->toWorld;
        const Vec3 t = m.point({});
        const double reach = double(m.axisScale(0)) + m.axisScale(1) + m.axisScale(2);
        // Example: translation (4, 0, 0), axis scales 1, 2, 3 and a mesh reaching 0.5 give 4 + 6 ×
        // 0.5 = 7.
        extent = std::max(extent, std::max({std::fabs(t.x), std::fabs(t.y), std::fabs(t.z)}) + reach * found->second);
    }
    return extent;
}

}  // namespace

uint64_t EstimateGeometryBytes(const std::vector<std::unique_ptr<RenderObject>>& objects,
                               const std::vector<MeshSize>& meshes, const std::vector<uint32_t>& meshOf) {
    using Cost = RayTracerCost;
    auto traced = [](MeshSize m) {
        // Example: 100 vertices and 200 triangles cost 100 × 24 + 200 × (16 + 160) = 37600 bytes.
        return m.vertices * Cost::kCopiedVertex + m.triangles * (Cost::kCopiedTriangle + Cost::kTriangleTree);
    };
    std::vector<uint32_t> placements(meshes.size(), 0);
    for (uint32_t m : meshOf) ++placements[m];
    uint64_t bytes = 0;
    // Each mesh's own bytes are counted once, however many objects place it.
    for (MeshSize m : meshes) bytes += m.bytes();
    std::vector<bool> shared(meshes.size(), false);
    for (size_t i = 0; i < objects.size(); ++i) {
        const RenderObject& o = *objects[i];
        // The object, its pointer, and where its copy starts.
        bytes += sizeof(RenderObject) + o.name.capacity() + o.material.capacity() + 16;
        const uint32_t m = meshOf[i];
        if (RayScene::Instanced(meshes[m].triangles, o.toWorld, placements[m])) {
            // The first instanced object of a mesh pays for its shared structure; later ones pay
            // only kInstance.
            bytes += Cost::kInstance + (shared[m] ? 0 : traced(meshes[m]));
            shared[m] = true;
        } else {
            bytes += traced(meshes[m]);
        }
    }
    return bytes;
}

uint64_t RenderScene::geometryBytes() const {
    std::vector<MeshSize> meshes;
    std::vector<uint32_t> meshOf;
    std::unordered_map<const TriangleMesh*, uint32_t> index;
    for (const auto& o : objects) {
        // For a mesh pointer already seen, emplace keeps its first index.
        auto [it, added] = index.emplace(o->mesh.get(), uint32_t(meshes.size()));
        if (added) meshes.push_back(o->mesh->size());
        meshOf.push_back(it->second);
    }
    return EstimateGeometryBytes(objects, meshes, meshOf);
}

void DeleteUnlessAbandoned::operator()(RayScene* rays) const noexcept {
    if (!rays->abandoned()) delete rays;
}

bool RenderScene::build(std::string& error, uint64_t tracerByteLimit) {
    // `stage` is advanced before each step, so the catch names the step that threw.
    const char* stage = "the ray-casting device";
    try {
        rays.reset(new RayScene(geometryExtent(*this), tracerByteLimit));
        stage = "the ray tracer's copies and instances of the objects";
        const auto count = placements(*this);
        for (size_t i = 0; i < objects.size(); ++i) {
            RenderObject& o = *objects[i];
            // Numbered from 1, so no surfaceId is 0 and segmentId's upper half is never 0.
            o.surfaceId = i + 1;
            if (RayScene::Instanced(o.mesh->triangleCount(), o.toWorld, count.at(o.mesh.get())))
                rays->addInstance(*o.mesh, o.toWorld);
            else
                rays->addCopy(*o.mesh, o.toWorld);
        }
        stage = "the ray tracer's tree over the objects";
        rays->commit();
        return true;
    } catch (const std::exception& e) {
        // An abandoned ray scene stays in `rays`; any other failed scene is dropped, leaving
        // `rays` null.
        if (!abandoned()) rays.reset();
        const kvh::Shortage shortage = kvh::CurrentShortage();
        // With no shortage recorded, the message gives the exception's own words; otherwise it
        // names the shortage and the object count.
        if (shortage == kvh::Shortage::None)
            error = std::string("cannot build ") + stage + ": " + e.what();
        else
            error = std::string(kvh::ShortageWords(shortage)) + " building " + stage + " (" +
                    std::to_string(objects.size()) + " objects)";
    }
    return false;
}

}  // namespace kvr
