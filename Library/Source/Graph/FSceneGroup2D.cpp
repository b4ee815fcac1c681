#include "Graph/FSceneGroup2D.h"

#include "Graph/F2DRenderer.h"
#include "Graph/FScreen.h"
#include "Graph/FScreenObjectTable.h"
#include "Graph/FWidgetFactory.h"
#include "Utilities/FDebug.h"
#include "Utilities/FInStreambuf.h"
#include "Graph/FGraphicsService.h"
#include "Utilities/FCallOnOwnerThread.h"

#include <algorithm>
#include <cmath>

namespace {

bool isDevice(std::int32_t device) { return device >= 0 && device < FSceneObject2D::k_deviceCount; }

constexpr double k_radiansPerDegree = 0.017453292519943295;

// The display size of depth placement and of the first clip: the graphics service's logical
// screen, or the program's 800 by 600 without one.
FPoint displaySize() {
    if (const FServiceUse<FGraphicsService> graphics(FEngineServices::k_slotGraphics); graphics) {
        const FPoint size = graphics->logicalSize();
        if (size.x > 0 && size.y > 0) return size;
    }
    return {FScreen::k_logicalWidth, FScreen::k_logicalHeight};
}

}  // namespace

FSceneGroup2D::FSceneGroup2D() { m_children.reserve(100); }

FSceneGroup2D::~FSceneGroup2D() {
    m_updateSet.clear();
    m_members.clear();
    // The children lose their way to the screen here, so the screen forgets them now: a focus or
    // capture inside the group would otherwise outlive the objects it names.
    FScreen* screen = getScreen();
    for (const FSceneObject2DRef& child : m_children) {
        if (!child) continue;
        if (screen) screen->forgetTree(*child);
        child->setParent(nullptr);
    }
}

void FSceneGroup2D::update(std::int32_t now, std::int32_t elapsed) {
    // From a copy: an update may change the set (an effect's end listener removing a child), and
    // the copy keeps every member alive until its update has returned. The copy goes into the
    // group's own list, whose room stays from frame to frame; an update reached again from inside
    // one (a member updating its group) makes a copy of its own.
    if (m_updating) {
        const std::vector<FSceneObjectRef> members(m_updateSet);
        for (const FSceneObjectRef& member : members) updateSceneObject(now, elapsed, *member.get());
        return;
    }
    m_updating = true;
    m_members.assign(m_updateSet.begin(), m_updateSet.end());
    try {
        for (const FSceneObjectRef& member : m_members) updateSceneObject(now, elapsed, *member.get());
    } catch (...) {
        m_members.clear();
        m_updating = false;
        throw;
    }
    m_members.clear();
    m_updating = false;
}

void FSceneGroup2D::attach() {
    FSceneObject2D::attach();
    for (const FSceneObjectRef& member : m_updateSet) member->attach();
}

void FSceneGroup2D::detach() {
    for (const FSceneObjectRef& member : m_updateSet) member->detach();
    FSceneObject2D::detach();
}

FPoint FSceneGroup2D::getAbsolutePosition() const { return FSceneObject2D::getAbsolutePosition() - getOffset(); }

void FSceneGroup2D::onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) {
    const FPoint local = toLocal(position);
    if (const FSceneObject2DRef child = childAt(local)) child->onPointerDown(device, code, local);
    else FSceneObject2D::onPointerDown(device, code, local);
}

void FSceneGroup2D::onPointerMove(std::int32_t device, const FPoint& position) {
    if (!isDevice(device) || !FScreen::isApplicationActive()) return;
    const FPoint local = toLocal(position);
    const FSceneObject2DRef under = childAt(local);
    if (!(under == m_hovered[device])) {
        // The group's own leave, not the virtual one: a screen's would also mark the device as
        // gone from the screen at every change of hovered child.
        leaveHovered(device);
        m_hovered[device] = under;
        if (under) under->onPointerEnter(device, local);
    }
    if (under) under->onPointerMove(device, local);
    else FSceneObject2D::onPointerMove(device, local);
}

void FSceneGroup2D::onPointerLeave(std::int32_t device) { leaveHovered(device); }

void FSceneGroup2D::leaveHovered(std::int32_t device) {
    if (!isDevice(device)) return;
    if (const FSceneObject2DRef old = std::exchange(m_hovered[device], FSceneObject2DRef()))
        old->onPointerLeave(device);
    else FSceneObject2D::onPointerLeave(device);
}

void FSceneGroup2D::onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) {
    const FPoint local = toLocal(position);
    if (const FSceneObject2DRef child = childAt(local)) child->onPointerUp(device, code, local);
    else FSceneObject2D::onPointerUp(device, code, local);
}

void FSceneGroup2D::onScreenFilesLoaded() {
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        const FSceneObject2DRef child = m_children[i];
        if (child) child->onScreenFilesLoaded();
    }
}

void FSceneGroup2D::onDeactivate() {
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        const FSceneObject2DRef child = m_children[i];
        if (child) child->onDeactivate();
    }
    for (FSceneObject2DRef& hovered : m_hovered) hovered.release();
}

void FSceneGroup2D::reportToDebugLink() {
    FSceneObject2D::reportToDebugLink();
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        if (FSceneObject2D* child = m_children[i].get()) child->reportToDebugLink();
    }
}

void FSceneGroup2D::describe(FString& text) const {
    {
        FStringFormatter out(text);
        out << static_cast<unsigned long long>(m_children.size()) << " | isRotated: ";
        if (m_rotated) out << "true | angle: " << static_cast<double>(m_angle) << " | ";
        else out << "false | ";
        out << "isScaled: ";
        if (m_scaled)
            out << "true | scale: " << static_cast<double>(m_scaleX) << "," << static_cast<double>(m_scaleY) << " | ";
        else out << "false | ";
        out.appendAndClose();
    }
    FSceneObject2D::describe(text);
}

bool FSceneGroup2D::hitTest(const FPoint& point) const {
    if (ignoresInput() || !getRect().contains(point)) return false;
    if (m_rectOnlyHit) return true;
    return static_cast<bool>(childAt(toLocal(point)));
}

void FSceneGroup2D::draw(F2DRenderer& renderer) {
    if (const FSceneObject2DRef& decoration = this->decoration()) decoration->draw(renderer);
    const Transform placed = transform();
    const FRect r = getRect();
    const FPoint display = displaySize();
    const F2DDrawState& state = pushDrawState(placed.offset, renderer, r, m_angle, placed.scale, m_pivot, placed.scaled,
                                              m_rotated != 0, FRect::fromSize(display.x, display.y));
    if (state.m_clipStatus != F2DDrawState::k_clipHidden) {
        m_drawing = 1;
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            FSceneObject2D* child = m_children[i].get();
            if (child && child->isVisible() && child->getAlpha() > 0) child->draw(renderer);
        }
        m_drawing = 0;
    }
    renderer.drawStates().pop();
}

void FSceneGroup2D::setRectOnlyHit(bool rectOnly) { m_rectOnlyHit = rectOnly ? 1 : 0; }

void FSceneGroup2D::setRectOnlyHitOnOwnerThread(bool rectOnly) {
    marshalCall(this, &FSceneGroup2D::setRectOnlyHit, rectOnly);
}

void FSceneGroup2D::insertChild(FSceneObject2DRef child) {
    if (!child) return;
    m_children.push_back(child);
    addChildOnOwnerThread(child);
    if (!child->wasInserted()) {
        child->markInserted();
        child->onFirstInsert();
    }
}

FSceneObject2DRef FSceneGroup2D::getChildAt(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_children.size()) return {};
    return m_children[static_cast<std::size_t>(index)];
}

void FSceneGroup2D::addChild(const FSceneObject2DRef& child) {
    if (!child) return;
    child->setParent(this);
    if (marshalCall(this, &FSceneGroup2D::insertChild, child)) requestCallQueueFlush();
}

void FSceneGroup2D::removeChild(FSceneObject2DRef child) {
    if (!child) return;
    for (FSceneObject2DRef& hovered : m_hovered) {
        if (hovered == child) hovered.release();
    }
    const auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found != m_children.end()) m_children.erase(found);
    const auto member = std::find(m_updateSet.begin(), m_updateSet.end(), FSceneObjectRef(child));
    if (member != m_updateSet.end()) m_updateSet.erase(member);
    if (isMarshalled()) child->detach();
}

void FSceneGroup2D::removeChildOnOwnerThread(const FSceneObject2DRef& child) {
    marshalCall(this, &FSceneGroup2D::removeChild, child);
}

void FSceneGroup2D::moveChildToEnd(const FSceneObject2DRef& child) {
    const auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found != m_children.end()) std::rotate(found, found + 1, m_children.end());
}

void FSceneGroup2D::moveChildToStart(const FSceneObject2DRef& child) {
    const auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found != m_children.end()) std::rotate(m_children.begin(), found, found + 1);
}

void FSceneGroup2D::moveChildBefore(const FSceneObject2DRef& moved, const FSceneObject2DRef& reference) {
    const auto from = std::find(m_children.begin(), m_children.end(), moved);
    const auto to = std::find(m_children.begin(), m_children.end(), reference);
    if (from == m_children.end() || to == m_children.end() || from == to) return;
    if (from < to) std::rotate(from, from + 1, to);
    else std::rotate(to, from, from + 1);
}

FSceneObject2DRef FSceneGroup2D::findChild(const FSceneObject2D* object) const {
    if (!object) return {};
    for (const FSceneObject2DRef& child : m_children) {
        if (child.get() == object) return child;
    }
    return {};
}

FSceneObject2DRef FSceneGroup2D::childAt(const FPoint& local) const {
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const FSceneObject2D* child = it->get();
        if (child && child->isVisible() && child->hitTest(local)) return *it;
    }
    return {};
}

void FSceneGroup2D::addToUpdateSet(const FSceneObjectRef& object) {
    if (!object) return;
    if (std::find(m_updateSet.begin(), m_updateSet.end(), object) == m_updateSet.end()) m_updateSet.push_back(object);
    if (isMarshalled()) object->attach();
}

void FSceneGroup2D::addChildOnOwnerThread(const FSceneObjectRef& object) {
    if (marshalCall(this, &FSceneGroup2D::addToUpdateSet, object)) requestCallQueueFlush();
}

bool FSceneGroup2D::isInUpdateSet(const FGraphSceneObjectBase* object) const {
    return std::any_of(m_updateSet.begin(), m_updateSet.end(),
                       [object](const FSceneObjectRef& member) { return member.get() == object; });
}

FSceneGroup2D::Transform FSceneGroup2D::transform() const {
    Transform result;
    const FPoint offset = getOffset();
    if (m_depth == 0.0f) {
        result.offset = offset;
        result.scale = {m_scaleX, m_scaleY};
        result.scaled = m_scaled != 0;
        return result;
    }
    // Placement in front of the screen's camera, with a field of view of 60 degrees.
    FScreen::Camera camera;
    std::int32_t viewWidth = 0;
    if (const FScreen* screen = getScreenConst()) {
        camera = screen->camera();
        viewWidth = screen->viewWidth();
    }
    const FPoint display = displaySize();
    const double t = std::tan(0.5f * 1.0471976f);  // single precision: 0.57735026
    const double depth = static_cast<double>(m_depth) - camera.z;
    const std::int32_t w = viewWidth == 1280 ? 960 : viewWidth;
    double q = 2.0 * depth * w * t;
    if (q == 0.0) q = 0.00001;
    double wd = display.x;
    double m = 1.0;
    if (display.x == 854) {
        wd = 640.0;
        m = 0.8;
    }
    const double k = wd / q;
    result.scale = {static_cast<float>(m_scaleX * k), static_cast<float>(m_scaleY * k)};
    result.scaled = true;
    const double e = camera.x * w / 1000.0 - w * depth * t;
    const std::int32_t h2 =
        display.y != 0 ? static_cast<std::int32_t>((std::int64_t{display.x} * w) / display.y) / 2 : 0;
    const double g = h2 * (camera.y - 0.5) * m - static_cast<double>(std::tan(22.0f)) * depth * h2;
    result.offset = {-truncToInt((-offset.x - e) * k), -truncToInt((g - offset.y) * k)};
    return result;
}

FPoint FSceneGroup2D::toLocal(const FPoint& point) const {
    const Transform placed = transform();
    const FRect r = getRect();
    const FPoint pivot{r.left + m_pivot.x - placed.offset.x, r.top + m_pivot.y - placed.offset.y};
    FPoint p = point;
    if (!(p == pivot)) {
        if (m_rotated) {
            const double dx = p.x - pivot.x;
            const double dy = p.y - pivot.y;
            const double radius = std::sqrt(dx * dx + dy * dy);
            const double turned = std::atan2(dy, dx) + m_angle * k_radiansPerDegree;
            p = {pivot.x + truncToInt(radius * std::cos(turned)), pivot.y + truncToInt(radius * std::sin(turned))};
        }
        if (placed.scaled) {
            p.x = pivot.x + truncToInt((p.x - pivot.x) / static_cast<double>(placed.scale.x));
            p.y = pivot.y + truncToInt((p.y - pivot.y) / static_cast<double>(placed.scale.y));
        }
    }
    return p - FPoint{r.left - placed.offset.x, r.top - placed.offset.y};
}

FPoint FSceneGroup2D::convertFrom(const FPoint& point, const FSceneGroup2D* ancestor) const {
    if (this == ancestor) return point;
    const FSceneGroup2D* parent = getParent();
    return toLocal(parent ? parent->convertFrom(point, ancestor) : point);
}

void FSceneGroup2D::setOffset(const FPoint& offset) { m_offset = offset; }
FPoint FSceneGroup2D::getOffset() const { return m_offset; }
void FSceneGroup2D::setPivot(const FPoint& pivot) { m_pivot = pivot; }

void FSceneGroup2D::setScale(float x, float y) {
    m_scaleX = x;
    m_scaleY = y;
    m_scaled = (x != 1.0f || y != 1.0f) ? 1 : 0;
}

FPointF FSceneGroup2D::getScale() const { return {m_scaleX, m_scaleY}; }
void FSceneGroup2D::scaleBy(float x, float y) { setScale(m_scaleX * x, m_scaleY * y); }
void FSceneGroup2D::resetScale() { setScale(1.0f, 1.0f); }

void FSceneGroup2D::setRotation(float degrees) {
    m_angle = degrees;
    m_rotated = degrees != 0.0f ? 1 : 0;
}

float FSceneGroup2D::getRotation() const { return m_angle; }

void FSceneGroup2D::setPivotOnOwnerThread(const FPoint& pivot) { marshalCall(this, &FSceneGroup2D::setPivot, pivot); }
void FSceneGroup2D::setScaleOnOwnerThread(float x, float y) { marshalCall(this, &FSceneGroup2D::setScale, x, y); }
void FSceneGroup2D::scaleByOnOwnerThread(float x, float y) { marshalCall(this, &FSceneGroup2D::scaleBy, x, y); }
void FSceneGroup2D::resetScaleOnOwnerThread() { marshalCall(this, &FSceneGroup2D::resetScale); }
void FSceneGroup2D::setRotationOnOwnerThread(float degrees) { marshalCall(this, &FSceneGroup2D::setRotation, degrees); }
void FSceneGroup2D::setOffsetOnOwnerThread(const FPoint& offset) {
    marshalCall(this, &FSceneGroup2D::setOffset, offset);
}

FSceneObject2DRef FSceneGroup2D::hovered(std::int32_t device) const {
    return isDevice(device) ? m_hovered[device] : FSceneObject2DRef();
}

void FSceneGroup2D::load(FInStreambuf& in, ScreenObjectTable& table, std::vector<std::int32_t>& idList) {
    FSceneObject2D::load(in, table, idList);
    m_offset.x = in.readS32();
    m_offset.y = in.readS32();
    m_depth = static_cast<float>(in.readS32() / 1000);
    m_scaleX = static_cast<float>(in.readS32() / 1000.0);
    m_scaleY = static_cast<float>(in.readS32() / 1000.0);
    m_scaled = (m_scaleX == 1.0f && m_scaleY == 1.0f) ? 0 : 1;
    const std::int16_t count = in.readS16();
    if (count > 0 && table.m_groupDepth >= ScreenObjectTable::k_maximumGroupDepth)
        F_RAISE(9, "Screen folder " << table.m_folder << ": groups nested deeper than "
                                    << ScreenObjectTable::k_maximumGroupDepth);
    if (count > 0 && m_children.capacity() < static_cast<std::size_t>(count)) m_children.reserve(count);
    for (std::int16_t i = 0; i < count; ++i) {
        const std::uint32_t id = in.readU32();
        const std::uint32_t typeHash = in.readU32();
        FSceneObject2DRef child = table.m_widgetFactory ? table.m_widgetFactory->create(typeHash) : FSceneObject2DRef();
        if (!child)
            F_RAISE(9, "Screen folder " << table.m_folder << ": object " << id << " has the unknown widget type "
                                        << typeHash);
        addChild(child);
        ++table.m_groupDepth;
        try {
            child->load(in, table, idList);
        } catch (...) {
            --table.m_groupDepth;
            throw;
        }
        --table.m_groupDepth;
        // The newest owner's object: a second owner of a loaded folder resolves its navigation and
        // finds its widgets among its own objects.
        table.m_objects[id] = child;
        idList.push_back(static_cast<std::int32_t>(id));
    }
}

void FSceneGroup2D::resolveIds(const ScreenObjectTable& table) {
    for (const FSceneObject2DRef& child : m_children) child->resolveIds(table);
}
