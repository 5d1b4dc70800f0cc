// The dialogs of both programs: one window procedure that finds its object
// through DWLP_USER and calls its virtual handlers, and, for the programs'
// main windows, the icon, the minimised painting and the system menu's About
// entry.
#pragma once

#include <windows.h>

namespace platform::win32 {

// A dialog made from template `templateId` of `instance`, run modally or
// created modeless, its state in the object: DialogBoxParam's (or
// CreateDialogParam's) lParam carries the object to WM_INITDIALOG, which
// keeps it in DWLP_USER for the messages after it. It opens centred over its
// owner, or on the screen when it has none.
class TemplateDialog {
public:
    TemplateDialog(HINSTANCE instance, int templateId)
        : instance_(instance), templateId_(templateId) {}
    virtual ~TemplateDialog() = default;
    TemplateDialog(const TemplateDialog&) = delete;
    TemplateDialog& operator=(const TemplateDialog&) = delete;

    // Runs the dialog modally; returns the value it was ended with.
    INT_PTR RunModal(HWND owner);
    // Creates the same dialog modeless, for a caller with its own message
    // loop. The object must outlive the window.
    HWND Create(HWND owner);

protected:
    // WM_INITDIALOG; true lets the dialog manager set the focus.
    virtual bool OnInit() { return true; }
    // WM_COMMAND from a control other than OK and Cancel; true if handled.
    virtual bool OnCommand(int /*controlId*/, int /*code*/) { return false; }
    virtual void OnOk() { End(IDOK); }
    virtual void OnCancel() { End(IDCANCEL); }
    // Any other message; true if handled, with the procedure's `result`.
    virtual bool OnMessage(UINT /*message*/, WPARAM, LPARAM, INT_PTR* /*result*/) { return false; }

    void End(INT_PTR result) { EndDialog(window_, result); }
    HWND Window() const { return window_; }
    HINSTANCE Instance() const { return instance_; }

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE instance_;
    int templateId_;
    HWND window_ = nullptr;
};

// A program's main dialog: icon `iconId` as the window's icon and drawn while
// minimised, and the system-menu entry `aboutCommand` (text `aboutStringId`)
// that opens the About box.
class MainDialog : public TemplateDialog {
public:
    MainDialog(HINSTANCE instance, int templateId, int iconId, UINT aboutStringId,
               UINT aboutCommand);

protected:
    virtual void ShowAbout() = 0;
    // Subclasses that override these call them first.
    bool OnInit() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) override;

private:
    HICON icon_;
    UINT aboutStringId_;
    UINT aboutCommand_;
};

}  // namespace platform::win32
