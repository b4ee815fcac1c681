// ScreenFileRef: the record of one loaded screen-file folder, the last member of the class that
// loaded it, so that its destructor's release runs first: the folder is unloaded while the
// class still holds its handles.
#pragma once

#include "Utilities/FBase.h"

#include <cstdint>

class FScreen;

namespace layouts {

class ScreenFileRef : public FBase {
public:
    ScreenFileRef() = default;
    ~ScreenFileRef() { release(); }
    ScreenFileRef(const ScreenFileRef&) = delete;
    ScreenFileRef& operator=(const ScreenFileRef&) = delete;

    // Fills the record and loads the folder (not a reload).
    void load(FScreen* owner, std::int32_t folder, std::int32_t objectCount, std::int32_t language);
    // Loads the folder again for another language (the count of loads does not change).
    void reload(std::int32_t language);
    // Unloads the folder, once; then drops any job still queued for the record.
    void release();

    FScreen* owner() const { return m_owner; }
    std::int32_t folder() const { return m_folder; }
    std::int32_t objectCount() const { return m_objectCount; }
    bool isLoaded() const { return m_loaded; }

private:
    FScreen* m_owner = nullptr;
    std::int32_t m_folder = 0;
    std::int32_t m_objectCount = 0;
    bool m_loaded = false;
};

}  // namespace layouts
