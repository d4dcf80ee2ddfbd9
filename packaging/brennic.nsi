; The Windows setup of Brennic, built on Linux with makensis (app/CMakeLists.txt, target
; "setup"). Per user: no administrator prompt, everything under the user's own profile and
; HKCU, so the uninstaller can take back exactly what it made.
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=0.1.0 -DBINARIES=DIR -DSOURCE=DIR -DOUTFILE=FILE brennic.nsi

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include FileFunc.nsh

!define PRODUCT "Brennic"
!define SHORTCUT "Brennic 批量替换"
!define MENU_TEXT "用 Brennic 替换…"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brennic"
; The right-click menu of a folder, and of the background of an open folder.
!define FOLDER_KEY "Software\Classes\Directory\shell\Brennic"
!define BACKGROUND_KEY "Software\Classes\Directory\Background\shell\Brennic"

Name "${SHORTCUT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Brennic"
Icon "${SOURCE}/ui/brennic.ico"
UninstallIcon "${SOURCE}/ui/brennic.ico"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${SHORTCUT}"
VIAddVersionKey /LANG=2052 "FileDescription" "${SHORTCUT} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "MIT"

; The setup speaks the language of its users.
LoadLanguageFile "${NSISDIR}/Contrib/Language files/SimpChinese.nlf"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ; Over an older version the same names are written again: nothing of it is left behind.
  File "${BINARIES}/brennic.exe"
  File "${BINARIES}/brennic-cli.exe"
  File "${SOURCE}/README.md"
  File "${SOURCE}/LICENSE"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${SHORTCUT}.lnk" "$INSTDIR\brennic.exe"

  ; Explorer runs the command with the folder: brennic.exe takes its first argument into the
  ; folder box, from the Unicode command line, whatever the folder's name.
  WriteRegStr HKCU "${FOLDER_KEY}" "" "${MENU_TEXT}"
  WriteRegStr HKCU "${FOLDER_KEY}" "Icon" '"$INSTDIR\brennic.exe"'
  WriteRegStr HKCU "${FOLDER_KEY}\command" "" '"$INSTDIR\brennic.exe" "%1"'
  WriteRegStr HKCU "${BACKGROUND_KEY}" "" "${MENU_TEXT}"
  WriteRegStr HKCU "${BACKGROUND_KEY}" "Icon" '"$INSTDIR\brennic.exe"'
  WriteRegStr HKCU "${BACKGROUND_KEY}\command" "" '"$INSTDIR\brennic.exe" "%V"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${SHORTCUT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\brennic.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; The menus and the entry go first, the folder last: once it is gone, so is the rest.
  DeleteRegKey HKCU "${FOLDER_KEY}"
  DeleteRegKey HKCU "${BACKGROUND_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Delete "$SMPROGRAMS\${SHORTCUT}.lnk"
  ; Only what setup made: a file the user put into the folder keeps it, and the folder.
  Delete "$INSTDIR\brennic.exe"
  Delete "$INSTDIR\brennic-cli.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"  ; only when empty: setup may have made it
SectionEnd
