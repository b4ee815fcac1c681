// PictureFrames: a frame animation made of a list of pictures, shown one after another on an
// image widget by a frame-sequence effect. The menu's reveal of a new show plays its highlight
// and its picture animations through it.
//
// Threads: built on the application thread before its effect runs; the effect positions it on
// the draining thread, and the widget's image changes through its owner-thread twin.
#pragma once

#include "Graph/FEffect2DTimed.h"
#include "Graph/FImageWidget.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

class PictureFrames final : public FFrameSequenceTarget {
public:
    PictureFrames(std::vector<FImageRef> pictures, FImageWidget* widget)
        : m_pictures(std::move(pictures)), m_widget(widget) {}

    std::int32_t frameCount() override { return static_cast<std::int32_t>(m_pictures.size()); }
    // A frame outside the list shows nothing new.
    void playFromOnOwnerThread(std::int32_t frame) override {
        if (frame < 0 || frame >= frameCount()) return;
        m_current = frame;
        if (m_widget) m_widget->setImageOnOwnerThread(m_pictures[static_cast<std::size_t>(frame)], false);
    }
    std::int32_t currentFrame() const { return m_current.load(); }

private:
    std::vector<FImageRef> m_pictures;
    FImageWidget* m_widget;
    std::atomic<std::int32_t> m_current{-1};
};
