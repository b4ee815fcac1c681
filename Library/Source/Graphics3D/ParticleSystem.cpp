/*
 * Holds the settings and four-point curves that decide how many particles are born, how long they
 * live and how size, speed and colour change with age. The settings come from a binary record
 * through readCore or from a ParticleDescriptor through ParticleDescriptorSet::build; either way
 * curve times and values are set first, and computeSlopes turns them into line segments last.
 * Evaluation takes the age as a fraction of the life span, 0 to 1. Descriptors use one serialize
 * routine for reading and writing, and the set rebuilds its systems from them after each pass.
 */
#include "Graphics3D/ParticleSystem.h"

#include "Graphics3D/GraphicsResourceManager.h"
#include "Graphics3D/MaterialBase.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/StreamManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

// Seeding with a fixed number restarts the C generator for the whole program each time a system is
// made, so the same sequence of draws follows.
ParticleSystem::ParticleSystem() {
    std::srand(54321);
    for (std::size_t k = 0; k < 4; ++k) {
        const float t = k < 3 ? m_times[k] : 1.0f;
        m_colourCurve[k].time = m_sizeCurve[k].time = m_speedCurve[k].time = t;
    }
}

// Takes the two inner times as fractions of the life; the ends are fixed at 0 and 1. Slopes are
// not touched, so computeSlopes has to follow before the curves are evaluated.
void ParticleSystem::setCurveTimes(float t1, float t2) {
    m_times = {0.0f, t1, t2};
    const float t[4] = {0.0f, t1, t2, 1.0f};
    for (std::size_t k = 0; k < 4; ++k) m_colourCurve[k].time = m_sizeCurve[k].time = m_speedCurve[k].time = t[k];
}

namespace {

// A segment of no length keeps its start value (it is never evaluated).
void segment(float v0, float v1, float t0, float t1, float& slope, float& intercept) {
    // A line through both points: from 2 at 0.25 to 4 at 0.75 the slope is 4 and the intercept 1,
    // so 0.5 gives 3.
    slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    intercept = v0 - slope * t0;
}

}  // namespace

// Four points make three segments, each stored with its start point; the last point's slope is
// left alone. Run it again after any change to times or values.
void ParticleSystem::computeSlopes() {
    for (auto* curve : {&m_sizeCurve, &m_speedCurve})
        for (std::size_t k = 0; k < 3; ++k) {
            auto& a = (*curve)[k];
            segment(a.value, (*curve)[k + 1].value, a.time, (*curve)[k + 1].time, a.slope, a.intercept);
        }
    for (std::size_t k = 0; k < 3; ++k) {
        ColourPoint& a = m_colourCurve[k];
        const ColourPoint& b = m_colourCurve[k + 1];
        for (std::size_t c = 0; c < 4; ++c) segment(a.value[c], b.value[c], a.time, b.time, a.slope[c], a.intercept[c]);
    }
}

// Takes the first segment whose end lies beyond x, which passes over segments of no length: with
// times 0, 0, 0.5, 1 an x of 0.2 uses the second. At or below 0 the first value is returned, and
// from 1 on the last.
float ParticleSystem::evaluate(const std::array<ScalarPoint, 4>& curve, float x) {
    if (x <= 0.0f) return curve[0].value;
    for (std::size_t k = 0; k < 3; ++k)
        if (x < curve[k + 1].time || (k == 2 && x < 1.0f)) return curve[k].slope * x + curve[k].intercept;
    return curve[3].value;
}

ParticleSystem::Rgba ParticleSystem::colourAt(float x) const {
    if (x <= 0.0f) return m_colourCurve[0].value;
    for (std::size_t k = 0; k < 3; ++k)
        if (x < m_colourCurve[k + 1].time || (k == 2 && x < 1.0f)) {
            Rgba out;
            for (std::size_t c = 0; c < 4; ++c) out[c] = m_colourCurve[k].slope[c] * x + m_colourCurve[k].intercept[c];
            return out;
        }
    return m_colourCurve[3].value;
}

void ParticleSystem::readCore(ResourceCursor& c) {
    if (c.remaining() < k_coreSize) c.raiseFormatError("particle record shorter than 78 bytes");
    c.readF32();
    c.readF32();
    m_offAxis = c.readF32();
    m_offASpread = c.readF32();
    m_offPlane = c.readF32();
    m_offPSpread = c.readF32();
    m_speed = c.readF32();
    c.readF32();
    c.readI16();
    // A negative amount spawns nothing.
    const std::int16_t amount = c.readI16();
    m_spawnAmount = static_cast<std::uint16_t>(amount < 0 ? 0 : amount);
    c.readI16();
    m_spawnStart = static_cast<float>(c.readU32());
    m_spawnEnd = static_cast<float>(c.readU32());
    c.readU32();
    const std::uint32_t lifeBase = c.readU32();
    const std::uint32_t lifeSpread = c.readU32();
    m_size = c.readF32();
    c.readF32();
    m_fadeInFrames = c.readU32();
    m_fadeOutFrames = c.readU32();
    if (c.readI32() == k_orientationFlat) {
        m_flat = 1;
        m_size *= 45.0f;
    }
    // Doubles hold the sum of two 32-bit values without overflow. Base 100 and spread 30 give 70
    // to 130; a base below the spread is its own lower limit, so 10 and 30 give 10 to 40, never a
    // negative life.
    const double base = lifeBase, spread = lifeSpread;
    const double lower = base < spread ? base : base - spread;
    const double range = base + spread - lower;
    // The draw is a 15-bit number (0..32767), whatever the platform generator's range.
    const double draw = std::rand() % 32768;
    // One draw serves the whole system, so its particles all share this life span. For 70 to 130 a
    // draw of 0 gives 70, 16384 gives 100 and 32767 gives 130.
    const double life = std::trunc(draw * range / 32767.0 + lower);
    // A lifetime of 0 frames would divide by zero: one frame is the shortest.
    m_lifeSpan = life < 1.0 ? 1u : life > 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(life);
    m_lifeReciprocal = 1.0f / static_cast<float>(m_lifeSpan);
    m_spawnPeriod = 1;
    const float span = static_cast<float>(m_lifeSpan);
    // The fades are lengths in frames: a life of 100 with 10 in and 20 out gives times 0.1 and
    // 0.8. Size grows from 0.01 to full by the first, holds to the second and shrinks to a tenth
    // at the end.
    setCurveTimes(static_cast<float>(m_fadeInFrames) / span, (span - static_cast<float>(m_fadeOutFrames)) / span);
    const float sizes[4] = {0.01f, m_size, m_size, m_size * 0.1f};
    for (std::size_t k = 0; k < 4; ++k) {
        m_sizeCurve[k].value = sizes[k];
        m_speedCurve[k].value = m_speed;
        m_colourCurve[k].value = {1, 1, 1, 1};
    }
    if (!m_materials.empty() && m_materials[0]) {
        const auto& d = m_materials[0]->m_diffuse;
        m_colourCurve[0].value = {d[0], d[1], d[2], 1.0f};
    }
    computeSlopes();
}

void ParticleSystem::loadFromFile(const std::string& name, bool) {
    const StreamHolder stream = readWholeFile(name);
    if (!stream) return;  // the defaults stay
    ResourceCursor& c = stream->values();
    c.skip(k_headerSize);
    readCore(c);
    const std::uint32_t count = c.readCount(5);
    auto& manager = GraphicsResourceManager::instance();
    for (std::uint32_t i = 0; i < count; ++i) {
        c.readI32();
        const std::string material = c.readString();
        m_materials.push_back(static_cast<MaterialBase*>(manager.createUnique(k_kindEffectMaterial, material)));
    }
}

void ParticleSystem::loadFromPackage(std::uint32_t id, ResourcePackage& package) {
    auto block = package.findBlock(id);
    if (!block) return;
    block->skip(k_headerSize);
    readCore(*block);
}

void ParticleSystem::release() {
    auto& manager = GraphicsResourceManager::instance();
    for (MaterialBase* m : m_materials) manager.release(m);
    m_materials.clear();
}

// A material that cannot be made leaves the old entry in place. An index past the end grows the
// list with nulls: index 3 in a list of one leaves entries 1 and 2 null, which setTexture turns
// away.
void ParticleSystem::setMaterial(std::uint32_t index, const std::string& name) {
    if (name.empty()) return;
    auto& manager = GraphicsResourceManager::instance();
    MaterialBase* current = index < m_materials.size() ? m_materials[index] : nullptr;
    GraphicsResource* material = current ? manager.replace(current->m_key, false, k_kindEffectMaterial, name)
                                         : manager.createUnique(k_kindEffectMaterial, name);
    if (!material) return;
    if (index >= m_materials.size()) m_materials.resize(index + 1, nullptr);
    m_materials[index] = static_cast<MaterialBase*>(material);
    m_materialsChanged = 1;
}

void ParticleSystem::setTexture(std::uint32_t materialIndex, std::uint32_t slot, const std::string& name) {
    if (materialIndex >= m_materials.size() || !m_materials[materialIndex]) return;
    if (m_materials[materialIndex]->setTexture(slot, name, false)) m_texturesChanged = 1;
}

// ---- descriptors

namespace {

bool reading(const FSerializer& s) { return s.m_reading == 1; }

// Set by a refused number; the serializer's own flag follows only its last read.
thread_local bool t_refused = false;

// A double within the finite single-precision range, or the read marked failed and the field kept.
void number(FSerializer& s, const char* name, float& value) {
    if (!reading(s)) {
        s.writeDouble(name, value);
        return;
    }
    double read = 0.0;
    s.readDouble(name, read);
    // The test is written so that a NaN fails it too, and it comes before the cast, since a double
    // outside the float range has no defined conversion.
    if (!s.m_ok || !(read >= -FLT_MAX && read <= FLT_MAX)) {
        t_refused = true;
        return;
    }
    value = static_cast<float>(read);
}

void integer(FSerializer& s, const char* name, std::int32_t& value, std::int32_t def) {
    if (reading(s)) s.readIntDef(name, value, def);
    else s.writeInt(name, value);
}

void flag(FSerializer& s, const char* name, std::uint8_t& value, bool def) {
    bool b = value != 0;
    if (reading(s)) {
        s.readBoolDef(name, b, def);
        value = b ? 1 : 0;
    } else {
        s.writeBool(name, b);
    }
}

std::string element(std::size_t i) { return "_" + std::to_string(i); }

template <std::size_t N>
void floats(FSerializer& s, const char* name, std::array<float, N>& values) {
    std::int32_t count = static_cast<std::int32_t>(N);
    s.beginArray(name, count);
    for (std::size_t i = 0; i < N; ++i) number(s, element(i).c_str(), values[i]);
    s.endArray(name);
}

// Integers stored as floats (times) or, scaled by 255, as colour channels 0..1.
template <std::size_t N>
void integers(FSerializer& s, const char* name, std::array<float, N>& values, float scale = 1.0f) {
    std::int32_t count = static_cast<std::int32_t>(N);
    s.beginArray(name, count);
    for (std::size_t i = 0; i < N; ++i) {
        // Rounds to the nearest integer, so a channel of 0.5 is written as 128 and comes back as
        // 128 / 255, about 0.502.
        std::int32_t v = static_cast<std::int32_t>(std::lround(values[i] * scale));
        if (reading(s)) {
            s.readInt(element(i).c_str(), v);
            values[i] = static_cast<float>(v) / scale;
        } else {
            s.writeInt(element(i).c_str(), v);
        }
    }
    s.endArray(name);
}

}  // namespace

// Handles both directions with the same names in the same order. Reading does not stop at a
// refused number: that field keeps its value, the rest are still read, and the failure is reported
// at the end.
void ParticleDescriptor::serialize(FSerializer& s) {
    t_refused = false;
    integer(s, "spawnAmount", m_spawnAmount, 5);
    integer(s, "spawnPeriod", m_spawnPeriod, 200);
    integer(s, "lifeSpan", m_lifeSpan, 3000);
    flag(s, "visible", m_visible, true);
    number(s, "offAxis", m_offAxis);
    number(s, "offASpread", m_offASpread);
    number(s, "offPlane", m_offPlane);
    number(s, "offPSpread", m_offPSpread);
    flag(s, "frictionFx", m_frictionFx, false);
    if (reading(s)) {
        double friction = 0.2;
        s.readDoubleDef("friction", friction, 0.2);
        if (s.m_ok && friction >= -FLT_MAX && friction <= FLT_MAX) m_friction = static_cast<float>(friction);
        else t_refused = true;
    } else {
        s.writeDouble("friction", m_friction);
    }
    flag(s, "gravityFx", m_gravityFx, false);
    flag(s, "windFx", m_windFx, false);
    floats(s, "wind", m_wind);
    floats(s, "size", m_size);
    integers(s, "timeSize", m_timeSize);
    // Reading starts from four white entries, so colours from an earlier pass do not linger;
    // writing brings the list to four, since the loop below indexes that many.
    if (reading(s)) m_colours.assign(4, {1, 1, 1, 1});
    else m_colours.resize(4, {1, 1, 1, 1});
    for (std::size_t k = 0; k < 4; ++k) {
        const std::string name = "color" + std::to_string(k);
        integers(s, name.c_str(), m_colours[k], 255.0f);
    }
    integers(s, "timeColor", m_timeColor);
    floats(s, "speed", m_speed);
    integers(s, "timeSpeed", m_timeSpeed);
    if (t_refused) s.m_ok = false;
}

std::unique_ptr<ParticleSystem> ParticleDescriptorSet::build(const ParticleDescriptor& d) {
    auto system = std::make_unique<ParticleSystem>();
    ParticleSystem& p = *system;
    // Limits come before the narrowing casts: 70000 becomes 65535 and -3 becomes 0 rather than
    // wrapping.
    p.m_spawnAmount = static_cast<std::uint16_t>(std::clamp(d.m_spawnAmount, 0, 65535));
    p.m_spawnPeriod = static_cast<std::uint32_t>(std::max(d.m_spawnPeriod, 0));
    // A lifetime below one frame would divide by zero.
    p.m_lifeSpan = static_cast<std::uint32_t>(std::max(d.m_lifeSpan, 1));
    p.m_lifeReciprocal = 1.0f / static_cast<float>(p.m_lifeSpan);
    p.m_visible = d.m_visible;
    p.m_frictionFx = d.m_frictionFx;
    p.m_friction = d.m_friction;
    p.m_gravityFx = d.m_gravityFx;
    p.m_windFx = d.m_windFx;
    p.m_wind = {d.m_wind[0], d.m_wind[1], d.m_wind[2]};
    constexpr float toRadians = 0.017453292f;
    // randomDirection feeds these angles to sin and cos, which take radians: 90 degrees becomes
    // about 1.5708.
    p.m_offAxis = d.m_offAxis * toRadians;
    p.m_offASpread = d.m_offASpread * toRadians;
    p.m_offPlane = d.m_offPlane * toRadians;
    p.m_offPSpread = d.m_offPSpread * toRadians;
    const float span = static_cast<float>(p.m_lifeSpan);
    // The second time counts back from the end: a life of 3000 with 300 and 600 gives 0.1 and 0.8.
    p.setCurveTimes(d.m_timeSize[1] / span, (span - d.m_timeSize[2]) / span);
    const float sizes[4] = {d.m_size[0], d.m_size[1], d.m_size[2], d.m_size[2] * 0.1f};
    for (std::size_t k = 0; k < 4; ++k) {
        p.m_sizeCurve[k].value = sizes[k];
        p.m_colourCurve[k].value = k < d.m_colours.size() ? d.m_colours[k] : ParticleSystem::Rgba{1, 1, 1, 1};
        // The descriptor's speeds drive the speed curve, and it spawns from its first frame on.
        p.m_speedCurve[k].value = d.m_speed[k];
    }
    p.m_spawnStart = 0.0f;
    p.m_spawnEnd = FLT_MAX;
    p.computeSlopes();
    return system;
}

// Systems are rebuilt in the order of the descriptors after reading and after writing, so entry i
// of one matches entry i of the other; do not keep pointers to systems across this call.
void ParticleDescriptorSet::serialize(FSerializer& s) {
    std::int32_t count = static_cast<std::int32_t>(m_descriptors.size());
    s.beginArray("partDescriptors", count);
    ArrayElementCursor cursor(s);
    if (reading(s)) {
        m_descriptors.clear();
        bool ok = true;
        for (std::int32_t i = 0; i < count; ++i) {
            ParticleDescriptor d;
            cursor.readRecord(d);
            // Collects failures across records, because m_ok may tell of the last read alone. A
            // failed record is kept in its place and the rest are still read.
            ok = ok && s.m_ok;
            m_descriptors.push_back(std::move(d));
        }
        s.endArray("partDescriptors");
        s.m_ok = s.m_ok && ok;
        m_systems.clear();
        for (const ParticleDescriptor& d : m_descriptors) m_systems.push_back(build(d));
        return;
    } else {
        for (ParticleDescriptor& d : m_descriptors) cursor.writeRecord(d);
    }
    s.endArray("partDescriptors");
    m_systems.clear();
    for (const ParticleDescriptor& d : m_descriptors) m_systems.push_back(build(d));
}
