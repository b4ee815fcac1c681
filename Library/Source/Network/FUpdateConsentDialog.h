// The update check's consent dialog (dialog 103): the question whether to look for an update,
// a box to remember the decision, and Yes and No. Main thread.
#pragma once

#include "Win32/Windows.h"

#include <cstdint>

// The dialog's controls.
constexpr int k_consentIconResource = 107;
constexpr int k_consentQuestionId = 108;
constexpr int k_consentRememberId = 1000;

// The dialog's template, in the standard in-memory layout (32-bit aligned).
const DLGTEMPLATE* updateConsentDialogTemplate();

// The dialog procedure: sets the caption (the application title) and the texts (from the
// message table) at initialisation; Yes or No ends the dialog with the button's id, plus 1000
// when "Remember my decision" is ticked. Escape and closing the window answer No, remembering
// nothing.
INT_PTR CALLBACK updateConsentDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the dialog and answers 6 (Yes) or 7 (No), plus 1000 for a ticked box; -1 (with a log
// line) when it cannot be shown.
int showUpdateConsentDialog();
