# Sourced by tools/with-display.sh and tools/wine-run.sh (with $here set to the worktree): the Wine
# environment for the locale in KORVANE_LANG, zh_CN.UTF-8 (code page 936, the program's own) unless
# the caller or a test chooses another, such as en_US.UTF-8 (code page 1252), and for the display
# scale in KORVANE_DPI, 96 (100 %) unless another is chosen (120, 144, 192: 125, 150, 200 %).
# Wine takes its code pages from LANG at every process start, but a prefix remembers the code pages
# it last ran under and, when they change, rewrites its font substitutes and font links. So each
# locale has a prefix of its own, and what one locale's set-up adds stays put. The DPI is a setting
# of the prefix, read when its Wine server starts: each DPI has a prefix of its own as well.
export KORVANE_LANG=${KORVANE_LANG:-zh_CN.UTF-8}
export KORVANE_DPI=${KORVANE_DPI:-96}
case $KORVANE_DPI in
  '' | *[!0-9]* | 0*) echo "KORVANE_DPI must be a number of dots per inch, such as 96 or 144" >&2; exit 2 ;;
esac
export LANG=$KORVANE_LANG LC_ALL=$KORVANE_LANG
case $KORVANE_LANG in
  zh_CN.UTF-8) WINEPREFIX=$here/build/wineprefix ;;
  *) WINEPREFIX=$here/build/wineprefix-${KORVANE_LANG%%.*} ;;
esac
[ "$KORVANE_DPI" = 96 ] || WINEPREFIX=$WINEPREFIX-dpi$KORVANE_DPI
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# fonts-wine's Marlett, copied into the prefix's font folder and listed as Windows lists its own.
korvane_install_marlett() {
  local font=/usr/share/wine/fonts/marlett.ttf
  [ -f "$font" ] || return 0
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf"
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v 'Marlett (TrueType)' /t REG_SZ \
    /d marlett.ttf /f >/dev/null 2>&1 </dev/null
}

# Makes the prefix on first use, with the HTML and .NET engines disabled (no installer prompts) and
# the crash dialog off, then starts Wine's own background processes (services, the desktop) away
# from the caller's output: started by the first test program they would hold ctest's pipe open.
# The background processes are started once per session of with-display.sh (KORVANE_WINE_SESSION),
# which lists each prefix it started so as to stop every server at the end.
korvane_start_prefix() {
  local session=${KORVANE_WINE_SESSION:-}
  [ -n "$session" ] && grep -qxF "$WINEPREFIX" "$session/prefixes" 2>/dev/null && return 0
  if [ ! -f "$WINEPREFIX/.korvane-ready-3" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 </dev/null
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1 /f >/dev/null 2>&1 </dev/null
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d 'false' /f >/dev/null 2>&1 </dev/null
    # Wine draws the frames and caption bars itself: with no window manager on the display they
    # would otherwise be missing from the screen and from window captures.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null
    # The caption bar's buttons are glyphs of the Marlett font, which Wine ships but does not put
    # where its font list looks in this prefix; without it they show as letters ("0 1 r").
    korvane_install_marlett
    if [ "$KORVANE_DPI" != 96 ]; then
      # Where Windows keeps the display's DPI, and where older Wines read it.
      wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$KORVANE_DPI" /f >/dev/null 2>&1 </dev/null
      wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels \
        /t REG_DWORD /d "$KORVANE_DPI" /f >/dev/null 2>&1 </dev/null
    fi
    if [ "$KORVANE_LANG" != zh_CN.UTF-8 ]; then
      # Outside Chinese locales the default GUI font (Tahoma, which "MS Shell Dlg" stands for) has
      # no Chinese glyphs and Wine links it to fonts that are not installed here, so Chinese text
      # would show as boxes. Windows links it to its CJK fonts; the installed one takes their place.
      # Only real faces count: Wine ignores links on substituted names such as "MS Shell Dlg".
      for face in Tahoma 'Microsoft Sans Serif'; do
        wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
          /t REG_MULTI_SZ /d 'wqy-zenhei.ttc,WenQuanYi Zen Hei' /f >/dev/null 2>&1 </dev/null
      done
    fi
    wineserver -w
    touch "$WINEPREFIX/.korvane-ready-3"
  fi
  [ -n "$session" ] || return 0
  echo "$WINEPREFIX" >>"$session/prefixes"
  wineserver -p >/dev/null 2>&1 </dev/null
  wine cmd /c exit >/dev/null 2>&1 </dev/null
  wine rundll32 user32.dll,GetDesktopWindow >/dev/null 2>&1 </dev/null
}
