// The folder intake of the real main window under Wine: drops through the registered target,
// the browser's result, and the first argument of the real program.
#include "window_fixture.h"

namespace {

// Counts alert sounds routed here through SetAlertSound, so the drop test can tell a refused drop,
// one beep each, from an accepted one; the test zeroes it before its drops.
int beeps = 0;
void CountBeep() {
    ++beeps;
}

// A data object as a drag source hands over: a file list (CF_HDROP) or plain text only.
class TestDataObject : public IDataObject {
  public:
    // Wide paths, as Explorer gives them.
    static TestDataObject* FileList(const std::vector<std::string>& paths) {
        // Builds the CF_HDROP path list: each wide path followed by its own NUL, then one more NUL
        // ends the list, so paths "a" and "b" give a\0b\0\0.
        std::wstring wide;
        for (const std::string& path : paths) wide += WideFromUtf8(path) + L'\0';
        wide += L'\0';
        // Views the wide characters as raw bytes so they can be copied after the header; the size
        // is in bytes, the character count times sizeof(wchar_t).
        const std::string list(reinterpret_cast<const char*>(wide.data()),
                               wide.size() * sizeof(wchar_t));
        // The block holds the DROPFILES header immediately followed by the list; zero-initialising
        // leaves the header's other fields at zero.
        HGLOBAL memory =
            GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size());
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        // pFiles is the byte offset from the start of the block to the first path, here right
        // after the header; fWide marks the paths as wide characters.
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        CopyMemory(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size());
        GlobalUnlock(memory);
        // The object starts with one reference, owned by the caller; DropOnWindow releases it.
        return new TestDataObject(CF_HDROP, memory);
    }
    static TestDataObject* PlainText(const std::string& text) {
        // One extra byte carries the NUL of c_str, so the receiver gets a terminated string.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        CopyMemory(GlobalLock(memory), text.c_str(), text.size() + 1);
        GlobalUnlock(memory);
        // Plain ANSI text, which the window's drop target is expected to refuse.
        return new TestDataObject(CF_TEXT, memory);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // Only IUnknown and IDataObject are answered; each successful query adds a reference the
        // caller must release.
        if (iid == IID_IUnknown || iid == IID_IDataObject) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        // The object deletes itself when the last reference goes, and its destructor frees the
        // global block.
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        // Each call hands out a fresh copy of the block with no pUnkForRelease, so the receiver
        // frees that copy while the object keeps its own.
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        const SIZE_T size = GlobalSize(memory_);
        HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
        CopyMemory(GlobalLock(copy), GlobalLock(memory_), size);
        GlobalUnlock(copy);
        GlobalUnlock(memory_);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        // Only the one format the object was built with, and only as HGLOBAL, is offered; any
        // other request gets DV_E_FORMATETC, which keeps plain text and file lists apart.
        return format->cfFormat == format_ && (format->tymed & TYMED_HGLOBAL) ? S_OK
                                                                              : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        // ptd is cleared before failing, so the caller reads no stale target-device pointer.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

  private:
    // The constructor is private, so objects come only from FileList or PlainText on the heap and
    // end only through Release.
    TestDataObject(CLIPFORMAT format, HGLOBAL memory) : format_(format), memory_(memory) {}
    virtual ~TestDataObject() { GlobalFree(memory_); }
    ULONG references_ = 1;
    CLIPFORMAT format_;
    HGLOBAL memory_;
};

// Drags the object over the window's drop target and drops it; answers the drop effect.
DWORD DropOnWindow(TestDataObject* data) {
    // DragEnter then Drop mirrors a real drag; each call is offered copy, move and link together
    // so the target alone picks the effect.
    IDropTarget* target = FolderDropTargetObject();
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    target->DragEnter(data, MK_LBUTTON, POINTL{10, 10}, &effect);
    // Keeps the effect DragEnter chose before effect is reset for Drop; both must agree.
    const DWORD entered = effect;
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    target->Drop(data, MK_LBUTTON, POINTL{10, 10}, &effect);
    // Releases the reference made at creation; the object is deleted once the target holds none
    // either.
    data->Release();
    EXPECT_EQ(entered, effect) << "the cursor showed what the drop then did";
    return effect;
}

TEST_F(Window, DropsOfFoldersFilesAndTextReachTbpAsTheCheckSays) {
    // A second registration on the same window fails with DRAGDROP_E_ALREADYREGISTERED, which
    // proves the window registered its target and leaves that registration as it is.
    EXPECT_EQ(RegisterDragDrop(window, FolderDropTargetObject()), DRAGDROP_E_ALREADYREGISTERED)
        << "the drop target is registered on the window";
    TempTree tree;
    tree.Folder("one");
    tree.Folder("two");
    tree.File("file.txt", "x");
    tree.Folder(u8"한국어 😀");
    const Text rejected = u8"文件夹错误！";
    // Alerts go to the counter until reset to nullptr after the drops.
    SetAlertSound(CountBeep);
    beeps = 0;

    // A single existing folder is accepted as a copy and lands in Tbp unchanged, with no beep.
    EXPECT_EQ(DropOnWindow(TestDataObject::FileList({tree.Path("one")})), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(ReadControlUtf8(kTbp), tree.Path("one"));
    EXPECT_EQ(beeps, 0);
    // A name that code page 936 cannot hold arrives whole.
    DropOnWindow(TestDataObject::FileList({tree.Path(u8"한국어 😀")}));
    EXPECT_EQ(ReadControlUtf8(kTbp), tree.Path(u8"한국어 😀"));
    EXPECT_EQ(beeps, 0);

    // A file fails the folder check: Tbp shows the error text and one beep is counted.
    DropOnWindow(TestDataObject::FileList({tree.Path("file.txt")}));
    EXPECT_EQ(ReadControlUtf8(kTbp), rejected);
    EXPECT_EQ(beeps, 1);

    DropOnWindow(TestDataObject::FileList({tree.Path("one"), tree.Path("two")}));
    EXPECT_EQ(ReadControlUtf8(kTbp), rejected) << "two folders make two lines";
    EXPECT_EQ(beeps, 2);

    WriteControlUtf8(kTbp, "kept");
    // Plain text gets DROPEFFECT_NONE, leaves Tbp as written and adds no beep.
    EXPECT_EQ(DropOnWindow(TestDataObject::PlainText(tree.Path("one"))), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(ReadControlUtf8(kTbp), "kept") << "plain text is refused";
    EXPECT_EQ(beeps, 2);
    SetAlertSound(nullptr);
    // The dragged items are never moved or deleted.
    EXPECT_TRUE(tree.Exists("file.txt"));
    EXPECT_EQ(GetFileAttributesW(tree.Wide("one").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              DWORD(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(Window, TheBrowserResultReplacesTbpOnlyWhenThereIsOne) {
    WriteControlUtf8(kTbp, "before");
    // An empty result leaves the box untouched.
    ApplyBrowserResult("");
    EXPECT_EQ(ReadControlUtf8(kTbp), "before") << "cancel or a virtual folder";
    // A drive root, which the folder check refuses, is still taken here.
    ApplyBrowserResult("C:\\");
    EXPECT_EQ(ReadControlUtf8(kTbp), "C:\\") << "taken without the folder check";
    const std::string korean = u8"C:\\한국어\\창";
    ApplyBrowserResult(korean);
    EXPECT_EQ(ReadControlUtf8(kTbp), korean);
}

// Starts the real brennic.exe with arguments (UTF-8) and reads its folder box.
std::wstring TbpOfProgramStartedWith(const std::string& arguments) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring program = self;
    // The program is looked for beside the test executable: the path up to and including the last
    // backslash, plus its name.
    program = program.substr(0, program.rfind(L'\\') + 1) + L"brennic.exe";
    // The arguments carry their own leading space, so callers pass " \"...\""; empty arguments
    // leave only the quoted program.
    std::wstring commandLine = L"\"" + program + L"\"" + WideFromUtf8(arguments);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return L"<not started>";
    }
    std::wstring text = L"<no window>";
    // Polls up to 200 times, 50 ms apart, about ten seconds in all, for a top-level window of the
    // main window class owned by the new process.
    for (int i = 0; i < 200; ++i) {
        struct Search {
            DWORD processId;
            HWND found;
        } search{process.dwProcessId, nullptr};
        EnumWindows(
            [](HWND w, LPARAM param) -> BOOL {
                auto* s = reinterpret_cast<Search*>(param);
                DWORD owner = 0;
                GetWindowThreadProcessId(w, &owner);
                wchar_t name[64];
                GetClassNameW(w, name, 64);
                // Returning FALSE stops the enumeration at the first match.
                if (owner == s->processId && lstrcmpW(name, kMainWindowClass) == 0) {
                    s->found = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        // The box is read only once the window is visible, then the window is asked to close.
        if (search.found && IsWindowVisible(search.found)) {
            wchar_t buffer[1024] = L"";
            SendMessageW(GetDlgItem(search.found, kTbp), WM_GETTEXT, 1024,
                         reinterpret_cast<LPARAM>(buffer));
            text = buffer;
            // Posted, not sent, so this thread never blocks on the other process's window
            // procedure.
            PostMessageW(search.found, WM_CLOSE, 0, 0);
            break;
        }
        Sleep(50);
    }
    // Allows 20 seconds to end after the close; otherwise the process is killed and the text
    // marked so the comparison fails.
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        text += L" <did not end>";
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return text;
}

TEST(ProgramStart, TheFirstArgumentIsCheckedIntoTbp) {
    TempTree tree;
    tree.Folder("my data");
    tree.File("file.txt", "x");
    const std::string folder = tree.Path("my data");
    // Quoted folder first; the second argument is ignored.
    EXPECT_EQ(TbpOfProgramStartedWith(" \"" + folder + "\" ignored"), WideFromUtf8(folder));
    EXPECT_EQ(TbpOfProgramStartedWith(" \"" + tree.Path("file.txt") + "\""), L"文件夹错误！");
    // Unquoted, the path splits at its space, so the first word names no folder and the error text
    // shows.
    EXPECT_EQ(TbpOfProgramStartedWith(" " + folder), L"文件夹错误！")
        << "unquoted: only the first word";
    // A folder whose name code page 936 cannot hold: "?" in the ANSI command line, whole in Tbp.
    tree.Folder(u8"한국어 😀");
    const std::string korean = tree.Path(u8"한국어 😀");
    EXPECT_EQ(TbpOfProgramStartedWith(" \"" + korean + "\""), WideFromUtf8(korean));
    // No argument and an empty quoted argument both leave Tbp empty, with no error text.
    EXPECT_EQ(TbpOfProgramStartedWith(""), L"");
    EXPECT_EQ(TbpOfProgramStartedWith(" \"\""), L"");
}

}  // namespace
