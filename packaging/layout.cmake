# Where `make install` puts things below the prefix; read by the install
# rules (CMakeLists.txt) and by uninstall.cmake, so the two never differ.
set(TAVREL_APP_ID com.tavrel.desktop)
set(TAVREL_INSTALL_APP_DIR lib/tavrel) # the program and its launch folder
set(TAVREL_INSTALL_LINK bin/tavrel)
set(TAVREL_INSTALL_DESKTOP_ENTRY share/applications/${TAVREL_APP_ID}.desktop)
# hicolor folder, then the icon rendering in build/icons it gets
set(TAVREL_INSTALL_ICONS
    "32x32:32x32.png" "128x128:128x128.png" "256x256:128x128@2x.png")
set(TAVREL_INSTALL_ICON_SVG share/icons/hicolor/scalable/apps/${TAVREL_APP_ID}.svg)
