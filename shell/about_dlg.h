// The About dialog: the template gives the frame, the icon and the OK button; the dialog paints
// the pictures and the texts itself.
#pragma once

#include <span>

#include "platform/owl.h"

namespace shell {

extern const char szAboutText[];
extern const char szSignature[];

class TAboutDlg : public platform::TDialog {
  public:
    TAboutDlg(platform::TWindowsObject* AParent, int ResourceId, platform::TModule* AModule);
    ~TAboutDlg() override;

    bool Respond(platform::WORD key, platform::RTMessage Msg) override;
    void WMPaint(platform::RTMessage Msg);
    static std::span<const platform::TResponse<TAboutDlg>> ResponseTable();
};

}  // namespace shell
