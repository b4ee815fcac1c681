/*
 * Asks a yes-or-no question in a modal window whose template is built in memory.
 * showUpdateConsentDialog gives Windows the template and the procedure; the template places the
 * controls with empty texts, and the procedure fills them in at WM_INITDIALOG. The number passed
 * to EndDialog comes back as the result of the modal call, so the procedure and the caller share
 * no other state. The control ids tie the template to the procedure and must agree in both.
 */
#include "Network/FUpdateConsentDialog.h"

#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"
#include "Utilities/FUtilPlatformServices.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Message table entries of the dialog's texts.
constexpr int k_questionText = 4;
constexpr int k_rememberText = 12;
constexpr int k_yesText = 21;
constexpr int k_noText = 1;

// Writes a dialog template: the header, its menu, class and title, then each item on a 32-bit
// boundary with its class ordinal, title and empty creation data.
class TemplateWriter {
public:
    // `items` must equal the number of item() calls that follow, 5 for this dialog, since Windows
    // reads that many items from the bytes.
    TemplateWriter(DWORD style, WORD items, short cx, short cy) {
        const DLGTEMPLATE header{style, 0, items, 0, 0, cx, cy};
        put(&header, sizeof header);
        word(0);  // no menu
        word(0);  // the standard dialog class
        word(0);  // no title: the procedure sets the caption
    }
    // `title` null: the ordinal `resource`.
    void item(DWORD style, WORD id, short x, short y, short cx, short cy, WORD classOrdinal, const char16_t* title,
              WORD resource = 0) {
        while (m_bytes.size() % 4) m_bytes.push_back(0);
        // After the padding an item starts at a multiple of four: the 18-byte dialog header and
        // its three words end at 24 and need none, while the question item ends at 78 and the next
        // one starts at 80.
        const DLGITEMTEMPLATE header{style | WS_CHILD | WS_VISIBLE, 0, x, y, cx, cy, id};
        put(&header, sizeof header);
        word(0xFFFF);
        word(classOrdinal);
        // An empty title still writes its terminating zero; a null one writes 0xFFFF and the
        // ordinal instead.
        if (title) {
            for (; *title; ++title) word(static_cast<WORD>(*title));
            word(0);
        } else {
            word(0xFFFF);
            word(resource);
        }
        word(0);  // no creation data
    }
    // Copies into 32-bit words because a byte vector promises no such alignment; the size rounds
    // up, so 162 bytes give 41 words with two zero bytes at the end.
    std::vector<std::uint32_t> finish() const {
        std::vector<std::uint32_t> aligned((m_bytes.size() + 3) / 4);
        std::memcpy(aligned.data(), m_bytes.data(), m_bytes.size());
        return aligned;
    }

private:
    void put(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }
    void word(WORD value) { put(&value, sizeof value); }

    std::vector<std::uint8_t> m_bytes;
};

}  // namespace

const DLGTEMPLATE* updateConsentDialogTemplate() {
    // Built at the first call and kept until the program ends, so the returned pointer stays valid
    // while the dialog runs.
    static const std::vector<std::uint32_t> words = [] {
        TemplateWriter dialog(WS_CAPTION | DS_MODALFRAME | DS_CENTER, 5, 162, 63);
        dialog.item(SS_ICON, 0xFFFF, 6, 6, 32, 32, DLG_CLASS_STATIC, nullptr, k_consentIconResource);
        dialog.item(SS_LEFT, k_consentQuestionId, 30, 6, 108, 18, DLG_CLASS_STATIC, u"");
        dialog.item(BS_AUTOCHECKBOX | WS_TABSTOP, k_consentRememberId, 30, 30, 90, 12, DLG_CLASS_BUTTON, u"");
        dialog.item(BS_DEFPUSHBUTTON | WS_TABSTOP, IDYES, 34, 44, 39, 12, DLG_CLASS_BUTTON, u"");
        dialog.item(BS_DEFPUSHBUTTON | WS_TABSTOP, IDNO, 89, 44, 39, 12, DLG_CLASS_BUTTON, u"");
        return dialog.finish();
    }();
    return reinterpret_cast<const DLGTEMPLATE*>(words.data());
}

INT_PTR CALLBACK updateConsentDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowTextW(dialog, applicationTitle().c_str());
            const WPARAM font = reinterpret_cast<WPARAM>(GetStockObject(ANSI_VAR_FONT));
            const struct {
                int control;
                int text;
            } texts[] = {{k_consentQuestionId, k_questionText},
                         {k_consentRememberId, k_rememberText},
                         {IDYES, k_yesText},
                         {IDNO, k_noText}};
            for (const auto& t : texts) {
                SetDlgItemTextW(dialog, t.control, messageText(t.text).c_str());
                SendDlgItemMessageW(dialog, t.control, WM_SETFONT, font, 0);
            }
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDYES:
                case IDNO: {
                    // The box is read while the dialog still exists. IDYES is 6 and IDNO is 7, so
                    // the results are 6, 7, 1006 or 1007.
                    const bool ticked = IsDlgButtonChecked(dialog, k_consentRememberId) == BST_CHECKED;
                    EndDialog(dialog, LOWORD(wParam) + (ticked ? 1000 : 0));
                    return TRUE;
                }
                case IDCANCEL:
                    // Escape or the window's close: a modal question that only its two buttons
                    // could end would hold the start until one is clicked.
                    EndDialog(dialog, IDNO);
                    return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

int showUpdateConsentDialog() {
    const INT_PTR result =
        DialogBoxIndirectParamW(nullptr, updateConsentDialogTemplate(), nullptr, updateConsentDialogProc, 0);
    // Each result the procedure gives is positive, so a negative one means the dialog could not be
    // shown.
    if (result < 0) {
        F_LOG(Network) << "the update check's question cannot be shown (error "
                       << static_cast<long long>(GetLastError()) << "): no check this time";
        return -1;
    }
    return static_cast<int>(result);
}
