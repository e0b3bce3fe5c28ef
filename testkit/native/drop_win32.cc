// Files dragged over windows with OLE, as Explorer drags them, for the
// Windows test helper: a drop target that a host window registers, as an
// app's own window does (Electron's, say), and a drag of file names made
// with DoDragDrop on this thread, whose drop source moves the cursor to a
// point and drops there.
#ifdef _WIN32

#include "helper.h"

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace lumerack_test {
namespace {

struct DroppedFiles {
  std::vector<std::string> files;
  POINT point;  // screen coordinates
};

std::vector<DroppedFiles> g_drops;

std::string Utf8(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string result(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], size, nullptr, nullptr);
  return result;
}

std::wstring Wide(const std::string& text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring result(size > 0 ? size - 1 : 0, L'\0');
  if (size > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &result[0], size);
  return result;
}

const FORMATETC kFileList = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};

// The COM object's reference count, for the three objects below.
template <typename Interface, const IID* kInterfaceId>
class Unknown : public Interface {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == *kInterfaceId) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  virtual ~Unknown() = default;

 private:
  ULONG refs_ = 1;
};

// The host's drop target: takes files, and records each drop.
class HostDropTarget : public Unknown<IDropTarget, &IID_IDropTarget> {
 public:
  STDMETHODIMP DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    accepts_ = SUCCEEDED(data->QueryGetData(const_cast<FORMATETC*>(&kFileList)));
    *effect = accepts_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = accepts_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
    DroppedFiles drop{{}, {point.x, point.y}};
    STGMEDIUM medium = {};
    if (SUCCEEDED(data->GetData(const_cast<FORMATETC*>(&kFileList), &medium))) {
      HDROP files = static_cast<HDROP>(medium.hGlobal);
      UINT count = DragQueryFileW(files, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; i++) {
        std::wstring name(DragQueryFileW(files, i, nullptr, 0) + 1, L'\0');
        DragQueryFileW(files, i, &name[0], static_cast<UINT>(name.size()));
        drop.files.push_back(Utf8(name.c_str()));
      }
      ReleaseStgMedium(&medium);
    }
    g_drops.push_back(drop);
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }

 private:
  bool accepts_ = false;
};

// A list of files as Explorer hands it over: CF_HDROP in global memory.
HGLOBAL FileListMemory(const std::vector<std::wstring>& files) {
  size_t chars = 1;
  for (const std::wstring& file : files) chars += file.size() + 1;
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  if (memory == nullptr) return nullptr;
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  auto* names = reinterpret_cast<wchar_t*>(header + 1);
  for (const std::wstring& file : files) {
    std::memcpy(names, file.c_str(), (file.size() + 1) * sizeof(wchar_t));
    names += file.size() + 1;
  }
  *names = L'\0';
  GlobalUnlock(memory);
  return memory;
}

class FileListData : public Unknown<IDataObject, &IID_IDataObject> {
 public:
  explicit FileListData(std::vector<std::wstring> files) : files_(std::move(files)) {}

  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = FileListMemory(files_);
    medium->pUnkForRelease = nullptr;
    return medium->hGlobal != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* format) override {
    return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    return SHCreateStdEnumFmtEtc(1, &kFileList, out);
  }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  std::vector<std::wstring> files_;
};

// The drag's source: moves the cursor to the point, lets OLE find the
// window there for a few turns of its loop, then drops. It stands in for a
// user who presses the button on a file, moves over the video and lets go.
class MovingDropSource : public Unknown<IDropSource, &IID_IDropSource> {
 public:
  explicit MovingDropSource(POINT target) : target_(target) {}

  STDMETHODIMP QueryContinueDrag(BOOL, DWORD) override {
    POINT cursor;
    GetCursorPos(&cursor);
    if (cursor.x != target_.x || cursor.y != target_.y) {
      SetCursorPos(target_.x, target_.y);
      return ++turns_ > kMaxTurns ? DRAGDROP_S_CANCEL : S_OK;
    }
    return ++turnsThere_ < kTurnsThere ? S_OK : DRAGDROP_S_DROP;
  }
  STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  // OLE calls QueryContinueDrag on its timer (50 ms) and on mouse messages.
  static constexpr int kTurnsThere = 3;
  static constexpr int kMaxTurns = 100;
  POINT target_;
  int turns_ = 0;
  int turnsThere_ = 0;
};

bool OleReady() {
  static HRESULT initialised = OleInitialize(nullptr);
  return SUCCEEDED(initialised);
}

// acceptDrops(window): the window takes dropped files; true when its drop
// target is registered. OLE is initialised on this thread first, as an
// app's UI thread has it.
Napi::Value AcceptDrops(const Napi::CallbackInfo& info) {
  HWND window = WindowArg(info, 0);
  bool registered = false;
  if (window != nullptr && OleReady()) {
    auto* target = new HostDropTarget();
    registered = SUCCEEDED(RegisterDragDrop(window, target));
    target->Release();
  }
  return Napi::Boolean::New(info.Env(), registered);
}

// dragFiles(files, x, y): drags the file names (strings) to the screen
// point and drops them there, with DoDragDrop on this thread; returns what
// it answered: "drop", "cancel" or the HRESULT in hex, and the effect.
Napi::Value DragFiles(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  uint32_t x, y;
  if (info.Length() < 3 || !info[0].IsArray() || !UintArg(info, 1, &x, 32767) || !UintArg(info, 2, &y, 32767)) {
    Napi::TypeError::New(env, "dragFiles(files, x, y)").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  if (!OleReady()) return env.Null();
  Napi::Array list = info[0].As<Napi::Array>();
  std::vector<std::wstring> files;
  for (uint32_t i = 0; i < list.Length(); i++) files.push_back(Wide(list.Get(i).ToString().Utf8Value()));
  auto* data = new FileListData(std::move(files));
  auto* source = new MovingDropSource({static_cast<LONG>(x), static_cast<LONG>(y)});
  DWORD effect = DROPEFFECT_NONE;
  HRESULT result = DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
  source->Release();
  data->Release();
  Napi::Object answer = Napi::Object::New(env);
  char hex[16];
  snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(result));
  answer.Set("result", result == DRAGDROP_S_DROP ? "drop" : result == DRAGDROP_S_CANCEL ? "cancel" : hex);
  answer.Set("effect", static_cast<double>(effect));
  return answer;
}

// takeDrops(): the drops host windows took since the last call, as
// [{ files, x, y }], x and y on the screen.
Napi::Value TakeDrops(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Array result = Napi::Array::New(env, g_drops.size());
  for (size_t i = 0; i < g_drops.size(); i++) {
    Napi::Object drop = Napi::Object::New(env);
    Napi::Array files = Napi::Array::New(env, g_drops[i].files.size());
    for (size_t j = 0; j < g_drops[i].files.size(); j++) files.Set(static_cast<uint32_t>(j), g_drops[i].files[j]);
    drop.Set("files", files);
    drop.Set("x", g_drops[i].point.x);
    drop.Set("y", g_drops[i].point.y);
    result.Set(static_cast<uint32_t>(i), drop);
  }
  g_drops.clear();
  return result;
}

}  // namespace

void InitDrops(Napi::Env env, Napi::Object exports) {
  ExportFunctions(env, exports, {
      {"acceptDrops", AcceptDrops},
      {"dragFiles", DragFiles},
      {"takeDrops", TakeDrops},
  });
}

}  // namespace lumerack_test

#endif  // _WIN32
