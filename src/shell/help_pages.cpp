// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/help_pages.h"

#include "program/program.h"
#include "program/text_screen.h"

namespace torvak {

namespace {

struct HelpLine {
  int16_t row;
  const char* text;
};

constexpr HelpLine kPage1[] = {
    {2, "SHORT EXPLANATION (1/3):"},
    {3, "========================="},
    {5, "This is a Feldhell transmit/receive DOS program and uses the original"},
    {6, "Feldhell font. The detector is a simple A/D converter, so that the"},
    {7, "received signals are displayed in grey scales, depending on the signal"},
    {8, "strength of the received signal."},
    {9, "The A/D converter is connected to the LPT1 printerport."},
    {10, "However, it is also possible to use a ZENTO on/off detector by setting"},
    {11, "Detector = 0 in the TORVAK.INI file. Only black white is displayed then."},
    {12, "Various settings are possible by editing the TORVAK.INI file."},
    {13, "The TORVAK.INI should be saved in the same directory as this program."},
    {14, "Before starting the program, change the workdirectory to the one that"},
    {15, "contains the files TORVAK.INI file and TORVAK.EXE. Type TORVAK to start."},
    {16, "The LPT1 output is connected to the A/D converter and via a switching"},
    {17, "transistor connected to the key input of the CW transmitter."},
    {18, "D7 (pin 9) is used to control the A/D converter."},
    {19, "Pin numbers (D7 - D0): 98765432:"},
    {20, "        RX             X1111001"},
    {21, "        TX standby     X1110101"},
    {22, "        TX carrier     X1110110"},
    {23, "PRESS ANY KEY TO CONTINUE"},
};

constexpr HelpLine kPage2[] = {
    {2, "SHORT EXPLANATION (2/3):"},
    {3, "========================="},
    {5, "If the program does not work correctly, delete the file TORVAK.INI and"},
    {6, "start the program. When you exit the program, TORVAK.INI is saved with"},
    {7, "default values. Then edit the TORVAK.INI file for your preferred settings."},
    {8, "Keys: HOME to clear the buffer. CURSOR UP/DOWN to change the CW speed."},
    {9, "PAGE UP / PAGE DOWN for statistics, F11, F12 for storing received data."},
    {10, "Statistics show the TX-on / TX off ratio for the typed characters but"},
    {11, "waiting time (no input character) is excluded from the calculation."},
    {12, "Finish the program by pressing ESC."},
    {13, "Explanation of function key F10:"},
    {14, "Select HELL detection during transmit: Internal PC data or the detector"},
    {15, "used during reception or stop detection of HELL signals during transmit."},
    {16, "If the A/D converter is connected to a separate receiver, you can receive"},
    {17, "your own transmitted HELL signal to check your transmission."},
    {23, "PRESS ANY KEY TO CONTINUE"},
};

constexpr HelpLine kPage3[] = {
    {2, "SHORT EXPLANATION (3/3):"},
    {3, "========================="},
    {5, "Pre Programmed messages:"},
    {6, "Keys ALT+0....9 are pre programmed messages."},
    {7, "These messages are made by using an ascii text editor and are in the same"},
    {8, "directory as the program."},
    {9, "Names: HELLMSG0.TXT, HELLMSG1.TXT, ......, HELLMSG9.TXT."},
    {11, "Replay: Use F11 and F12 keys, see for details the replay menue."},
    {13, "At the end of the program, various settings are stored in the TORVAK.INI"},
    {14, "file. If this file does not exist, standard settings are used."},
    {15, "The program runs only under DOS and it uses the time interrupt."},
    {23, "PRESS ANY KEY TO CONTINUE"},
};

template <std::size_t N>
void show_page(Program& p, const HelpLine (&lines)[N]) {
  reset_text_screen(p, 25);
  p.pc.display_cursor(false);
  draw_box(p, 1, 1, 24, 80);
  for (const HelpLine& line : lines) print_at(p, line.row, 3, line.text);
  do {
    poll_key(p);
  } while (p.shell.key_code == kNoKey);
}

}  // namespace

void show_help(Program& p) {
  show_page(p, kPage1);
  show_page(p, kPage2);
  show_page(p, kPage3);
}

}  // namespace torvak
