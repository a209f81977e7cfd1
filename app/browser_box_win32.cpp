// The 1 x 1 browser box. The host window is made with the other controls; the web-browser
// control, slow to make and never given anything to load, is embedded only once the main window
// has shown (finish_after_show). Where the platform can make the control it is embedded in
// place in the host window (through the container site of browser_site_win32.h) and set up
// (offline off, silent on, text size from the record); while the box has the focus, keys are
// offered to it first. Where it cannot be made or embedded (Wine without its HTML engine may
// refuse either), the host window alone stands in: a 1 x 1 child that takes the focus in the Tab
// cycle and shows nothing. The host keeps the keyboard focus itself: nothing is ever loaded, so
// the control has nothing of its own to focus.
#include <exdisp.h>
#include <ole2.h>

#include "app/browser_site_win32.h"
#include "app/control_settings.h"
#include "app/control_win32.h"
#include "win/com.h"
#include "win/device_contexts.h"
#include "win/window_base.h"

namespace korvane {
namespace {

const char kBrowserHostClass[] = "KorvaneBrowserBox";

class BrowserBox : public Control, public WindowBase<BrowserBox> {
 public:
  ~BrowserBox() override {
    unembed();
    destroy_window();
  }
  HWND hwnd() const override { return WindowBase::hwnd(); }

  bool translate_accelerator(const MSG& message) override {
    if (!active_object_) return false;
    MSG copy = message;
    return active_object_->TranslateAccelerator(&copy) == S_OK;
  }

  bool create(const BrowserSettings& settings, const ControlPlace& place, HWND parent) {
    WindowCreation c = child_window(kBrowserHostClass, place, parent);
    c.class_style = CS_DBLCLKS;
    if (!create_window(c)) return false;
    settings_ = settings;
    return true;
  }

  void finish_after_show() override {
    if (embed_tried_ || !hwnd()) return;
    embed_tried_ = true;
    // The control itself is optional: nothing is ever loaded into it (no start address).
    if (!embed()) return;
    browser_->put_Offline(settings_.offline ? VARIANT_TRUE : VARIANT_FALSE);
    browser_->put_Silent(settings_.silent ? VARIANT_TRUE : VARIANT_FALSE);
    VARIANT zoom;
    VariantInit(&zoom);
    zoom.vt = VT_I4;
    zoom.lVal = settings_.text_size;
    browser_->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &zoom, nullptr);
  }

 private:
  friend class WindowBase<BrowserBox>;
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_ERASEBKGND: return 1;
      case WM_PAINT: {
        PaintDc paint(hwnd());
        FillRect(paint.get(), &paint.area(), GetSysColorBrush(COLOR_WINDOW));
        return 0;
      }
      case WM_GETDLGCODE: return DLGC_WANTARROWS;
    }
    return default_procedure(message, wparam, lparam);
  }

  // Makes the control and activates it in place over the host's client area; on any refusal
  // undoes what was done and leaves the host window alone.
  bool embed() {
    if (FAILED(
            CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2, browser_.put_void())) ||
        FAILED(browser_->QueryInterface(IID_IOleObject, object_.put_void()))) {
      unembed();
      return false;
    }
    site_.reset(new BrowserSite(hwnd()));
    if (FAILED(object_->SetClientSite(site_.get()))) {
      unembed();
      return false;
    }
    client_site_set_ = true;
    RECT area;
    GetClientRect(hwnd(), &area);
    if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_.get(), 0, hwnd(), &area)) ||
        FAILED(browser_->QueryInterface(IID_IOleInPlaceActiveObject, active_object_.put_void()))) {
      unembed();
      return false;
    }
    return true;
  }

  // Teardown in the order the control expects. Deactivating an object that never became active
  // does nothing, so the one path serves a refused activation as well.
  void unembed() {
    active_object_.reset();
    if (object_) {
      ComPtr<IOleInPlaceObject> in_place;
      if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, in_place.put_void()))) in_place->InPlaceDeactivate();
      if (client_site_set_) object_->SetClientSite(nullptr);
      object_->Close(OLECLOSE_NOSAVE);
    }
    client_site_set_ = false;
    object_.reset();
    browser_.reset();
    if (site_) site_->detach();
    site_.reset();
  }

  ComPtr<IWebBrowser2> browser_;
  ComPtr<IOleObject> object_;
  ComPtr<IOleInPlaceActiveObject> active_object_;
  ComPtr<BrowserSite> site_;
  bool client_site_set_ = false;
  BrowserSettings settings_;
  bool embed_tried_ = false;
};

}  // namespace

std::unique_ptr<Control> create_browser_box(ByteSpan record, const ControlPlace& place, HWND parent) {
  std::optional<BrowserSettings> settings = read_browser_settings(record);
  if (!settings) return nullptr;
  auto box = std::make_unique<BrowserBox>();
  if (!box->create(*settings, place, parent)) return nullptr;
  return box;
}

}  // namespace korvane
