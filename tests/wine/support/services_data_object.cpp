/*
 * An IDataObject for drag-and-drop and clipboard tests that serves byte blocks registered per
 * clipboard format. Callers add entries with add_files, add_file_block or add_text; find picks the
 * first entry matching a request for content in global memory, and GetData hands out a fresh copy
 * of its bytes on every call while counting the calls. EnumFormatEtc lists the entries in the
 * order they were added.
 */
#include "support/services_data_object.h"

#include <shlobj.h>

#include <cstring>

#include "support/wide_text.h"

namespace korvane::services_test {

void TestDataObject::add_files(const std::vector<std::string>& paths) {
  // A wide list, as the shell makes it: the names survive any code page.
  DROPFILES header = {};
  // pFiles is the offset of the name list from the start of the block, which is right after the
  // header.
  header.pFiles = sizeof header;
  header.fWide = TRUE;
  std::vector<uint8_t> block(sizeof header);
  std::memcpy(block.data(), &header, sizeof header);
  const auto append_unit = [&](wchar_t unit) {
    block.push_back(static_cast<uint8_t>(unit & 0xFF));
    block.push_back(static_cast<uint8_t>(unit >> 8));
  };
  for (const std::string& p : paths) {
    // Each name is written as UTF-16 units, low byte first, each followed by a zero unit; a final
    // zero unit ends the list, so {"a", "b"} becomes a\0b\0\0.
    for (wchar_t unit : test::to_wide(p)) append_unit(unit);
    append_unit(0);
  }
  append_unit(0);
  add_file_block(block);
}

void TestDataObject::add_file_block(const std::vector<uint8_t>& block) { entries_.push_back({CF_HDROP, block}); }

void TestDataObject::add_text(const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  entries_.push_back({CF_TEXT, bytes});
}

const TestDataObject::Entry* TestDataObject::find(const FORMATETC* format) const {
  // Only requests that accept HGLOBAL and ask for the content aspect are served; with two entries
  // of one format the first added wins.
  if (!format || !(format->tymed & TYMED_HGLOBAL) || format->dwAspect != DVASPECT_CONTENT) return nullptr;
  for (const Entry& e : entries_)
    if (e.format == format->cfFormat) return &e;
  return nullptr;
}

STDMETHODIMP TestDataObject::QueryInterface(REFIID iid, void** out) {
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
    *out = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP TestDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  // Counted before the lookup, so failed requests count too.
  ++get_data_calls_;
  const Entry* e = find(format);
  if (!e) return DV_E_FORMATETC;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, e->bytes.size());
  if (!memory) return E_OUTOFMEMORY;
  std::memcpy(GlobalLock(memory), e->bytes.data(), e->bytes.size());
  GlobalUnlock(memory);
  medium->tymed = TYMED_HGLOBAL;
  // With no release object the receiver owns the memory and frees it as a global handle.
  medium->hGlobal = memory;
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

STDMETHODIMP TestDataObject::QueryGetData(FORMATETC* format) { return find(format) ? S_OK : DV_E_FORMATETC; }

STDMETHODIMP TestDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  if (out) out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP TestDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (direction != DATADIR_GET) return E_NOTIMPL;
  std::vector<FORMATETC> formats;
  // The lindex of -1 asks for all of the data, as GetData delivers it.
  for (const Entry& e : entries_) formats.push_back({e.format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
  return SHCreateStdEnumFmtEtc(static_cast<UINT>(formats.size()), formats.data(), out);
}

STDMETHODIMP TestDropSource::QueryInterface(REFIID iid, void** out) {
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
    *out = static_cast<IDropSource*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

}  // namespace korvane::services_test
