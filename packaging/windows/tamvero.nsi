; The Windows installer, built by scripts/build-windows with makensis:
;   makensis -DVERSION=1.01 -DSTAGE=<the unpacked zip's folder>
;            -DFILES=<file list> -DOUTFILE=<setup.exe> tamvero.nsi
; Installs for the current user without administrator rights; run elevated
; (or given /AllUsers), for every user of the machine. /CurrentUser forces
; the first. /S installs and uninstalls silently; /D=FOLDER (last) chooses
; the folder for either. Installing again for the same users upgrades the
; install in its folder. Each install records its scope beside its
; uninstaller, which removes that install alone. Windows 10 or later.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS Win10
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinVer.nsh

!define PRODUCT "Tamvero for LG B1300"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tamvero"
; The scope of the install in this folder, written beside the uninstaller.
!define SCOPE_FILE "install-scope.ini"
!define DEFAULT_DIR "$LOCALAPPDATA\Programs\Tamvero"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "${DEFAULT_DIR}"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "The Tamvero developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) The Tamvero developers. MIT License."

!define MUI_ICON "${STAGE}\..\..\app\resources\icons\tamvero.ico"
!define MUI_UNICON "${STAGE}\..\..\app\resources\icons\tamvero.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tamvero.exe"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var AllUsers

; Asks for an administrator's rights when the all-users scope needs them
; and this process has none: the same program again, elevated, with the
; same parameters (NSIS keeps /D= and _?= out of them, so they are given
; again in $2); this one then ends.
!macro ElevateIfNeeded UN
Function ${UN}ElevateIfNeeded
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    Return
  ${EndIf}
  ${GetParameters} $1
  ClearErrors
  ExecShellWait "runas" "$EXEPATH" "$1 $2"
  ${If} ${Errors}
    MessageBox MB_ICONSTOP "Administrator rights are needed to change the install for all users." /SD IDOK
    SetErrorLevel 5 ; ERROR_ACCESS_DENIED
  ${EndIf}
  Quit
FunctionEnd
!macroend
!insertmacro ElevateIfNeeded ""
!insertmacro ElevateIfNeeded "un."

Function .onInit
  ; The programs' imports need Windows 8.1 and Qt 6 needs Windows 10.
  ${IfNot} ${AtLeastWin10}
    MessageBox MB_ICONSTOP "${PRODUCT} needs Windows 10 or later." /SD IDOK
    SetErrorLevel 1150 ; ERROR_OLD_WIN_VERSION
    Quit
  ${EndIf}
  ; NSIS has put /D= into $INSTDIR already: a folder other than the default
  ; is the user's choice, kept for either scope.
  StrCpy $3 0
  ${If} $INSTDIR != "${DEFAULT_DIR}"
    StrCpy $3 1
  ${EndIf}
  StrCpy $AllUsers 0
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    StrCpy $AllUsers 1
  ${EndIf}
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/AllUsers" $2
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/CurrentUser" $2
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
  ${EndIf}
  ${If} $AllUsers == 1
    StrCpy $2 "/AllUsers"
    ${If} $3 == 1
      StrCpy $2 "/AllUsers /D=$INSTDIR"
    ${EndIf}
    Call ElevateIfNeeded
    SetShellVarContext all
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $3 == 0
      StrCpy $INSTDIR "$PROGRAMFILES64\Tamvero"
    ${EndIf}
  ${Else}
    SetShellVarContext current
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ; An install of the same scope is upgraded where it is.
  ${If} $3 == 0
  ${AndIf} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Section "${PRODUCT}" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  !include "${FILES}.install.nsh"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} $AllUsers == 1
    WriteINIStr "$INSTDIR\${SCOPE_FILE}" "Install" "Scope" "AllUsers"
  ${Else}
    WriteINIStr "$INSTDIR\${SCOPE_FILE}" "Install" "Scope" "CurrentUser"
  ${EndIf}
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tamvero.exe"
  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  ${If} $AllUsers == 1
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Tamvero developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tamvero.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
  ${Else}
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Tamvero developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tamvero.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $1
  ${EndIf}
SectionEnd

Section /o "Desktop shortcut" SecDesktop
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\tamvero.exe"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "The editor, the converter tamvero-convert.exe, the Qt libraries they use and their licences."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "A shortcut to the editor on the desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; The uninstaller removes what this installer put in place, file by file
; (never the folder's other contents), in the scope its folder records: its
; own shortcut and its own uninstall entry, and that entry only while it
; still names this folder (another install of the scope may have taken it).
Function un.onInit
  ReadINIStr $0 "$INSTDIR\${SCOPE_FILE}" "Install" "Scope"
  ${If} $0 == "AllUsers"
    StrCpy $AllUsers 1
    StrCpy $2 "_?=$INSTDIR"
    Call un.ElevateIfNeeded
    SetShellVarContext all
  ${Else}
    StrCpy $AllUsers 0
    SetShellVarContext current
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !include "${FILES}.uninstall.nsh"
  Delete "$INSTDIR\${SCOPE_FILE}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} $AllUsers == 1
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${Else}
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $0 == $INSTDIR
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$DESKTOP\${PRODUCT}.lnk"
    ${If} $AllUsers == 1
      DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${Else}
      DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${EndIf}
  ${EndIf}
  ${If} $AllUsers == 0
    ; The per-user programs folder, if the installer made it and it is empty.
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}
SectionEnd
