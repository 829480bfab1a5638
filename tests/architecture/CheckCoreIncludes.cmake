# Fails when a file of the core library (serial/, device/, settings/) or of the bridge includes the
# window's code or any header of Qt's GUI and widget modules: the core must stay
# usable without a window (by the command-line tool and by windowless tests).
# Run as: cmake -DSOURCE_DIR=<repository> -P CheckCoreIncludes.cmake
set(gui_headers
    "QtWidgets" "QtGui" "QWidget" "QApplication" "QGuiApplication" "QCursor" "QMainWindow"
    "QDialog" "QMessageBox" "QLineEdit" "QComboBox" "QCheckBox" "QPushButton" "QLabel" "QFont"
    "QColor" "QPalette" "QPainter" "QPixmap" "QImage" "QIcon" "QClipboard" "QKeyEvent" "QScreen")
list(JOIN gui_headers "|" gui_pattern)
set(offences "")
foreach(folder serial device settings bridge)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file ${files})
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "\"app/" OR line MATCHES "<(${gui_pattern})(/[^>]*)?>")
        file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
        string(APPEND offences "  ${relative}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "The core library must not include the window or GUI headers:\n${offences}")
endif()
message(STATUS "core includes: no window or GUI header")
