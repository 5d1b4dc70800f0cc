#include "converter/framework/StepContext.h"
#include "converter/framework/resource.h"
#include "converter/shell/AboutText.h"
#include "converter/shell/win32/ConverterDialog.h"
#include "converter/shell/win32/WindowDialog.h"

namespace converter_win32 {
namespace {

// The About box's own list gets its lines as the log does.
class AboutDialog : public platform::win32::TemplateDialog {
public:
    explicit AboutDialog(HINSTANCE instance) : TemplateDialog(instance, IDD_ABOUTBOX) {}

private:
    bool OnInit() override {
        WindowDialog dialog(Window());
        for (const char* line : kAboutListLines) StepLog(&dialog, IDC_LOG, "%s", line);
        return true;
    }
};

}  // namespace

void ShowAboutDialog(HINSTANCE instance, HWND owner) { AboutDialog(instance).RunModal(owner); }

}  // namespace converter_win32
