#include "game/status_screen.h"

#include <iomanip>
#include <ostream>

#include "game/console.h"
#include "game/player.h"
#include "game/services.h"
#include "game/status_figures.h"
#include "game/text_line.h"

namespace {

constexpr const char* kFrame = "##############################################################";
constexpr const char* kSeparator = "--------------------------------------------------------------";

// Statistics above 999 are shown as 999 so that the frame stays straight.
int shown(int value) { return value > 999 ? 999 : value; }
field capped(int value, int width) { return {shown(value), width}; }

fighter_figures figuresOf(const player& fighter) {
  return {fighter.name,         fighter.LV,           shown(fighter.HP), shown(fighter.HPmax),
          shown(fighter.MP),    shown(fighter.MPmax), shown(fighter.AP), shown(fighter.DP),
          shown(fighter.speed), fighter.EXP};
}

// A name right-aligned in 10 terminal columns; a wider one takes what it
// needs. Its columns were measured when it was given (player::setName).
void appendPadded(text_line& line, const player& fighter) {
  constexpr int kNameColumns = 10;
  line.blanks(kNameColumns - fighter.nameColumns()) << fighter.name;
}

void nameLine(std::ostream& out, const player& first, const player& second) {
  text_line line;
  line << "# Player";
  appendPadded(line, first);
  line << "   LV. " << field{first.LV, 3} << "  # Opponent";
  appendPadded(line, second);
  line << "   LV. " << field{second.LV, 3} << " #";
  line.writeTo(out);
}

void pointsHalf(text_line& line, const player& fighter) {
  line << capped(fighter.HP, 3) << '/' << capped(fighter.HPmax, 3) << " | MP "
       << capped(fighter.MP, 3) << '/' << capped(fighter.MPmax, 3);
}

void pointsLine(std::ostream& out, const player& first, const player& second) {
  text_line line;
  line << "# HP ";
  pointsHalf(line, first);
  line << "     # HP ";
  pointsHalf(line, second);
  line << "      #";
  line.writeTo(out);
}

void powerHalf(text_line& line, const player& fighter) {
  line << capped(fighter.AP, 3) << " | DP " << capped(fighter.DP, 3) << " | speed "
       << capped(fighter.speed, 3);
}

void powerLine(std::ostream& out, const player& first, const player& second) {
  text_line line;
  line << "# AP ";
  powerHalf(line, first);
  line << " # AP ";
  powerHalf(line, second);
  line << "  #";
  line.writeTo(out);
}

// The job names come from showRole, which writes to the stream itself and
// takes the width set just before it; the text around them goes whole. When
// showRole writes nothing, that width falls on the next text written, as a
// stream's width does.
void experienceLine(std::ostream& out, const player& first, const player& second) {
  out << (text_line() << "# EXP" << field{first.EXP, 7} << " Job: ").text() << std::setw(7);
  first.showRole();
  out << (text_line() << "   # EXP" << field{second.EXP, 7} << " Job: ").text() << std::setw(7);
  second.showRole();
  out << "    #" << std::endl;
}

void frameLine(std::ostream& out, const char* frame) { (text_line() << frame).writeTo(out); }

}  // namespace

void showinfo(const player& first, const player& second) {
  console& con = gameConsole();
  con.clear();
  con.statusBegins({figuresOf(first), figuresOf(second), first.bag.nOfHeal(), first.bag.nOfMW()});
  std::ostream& out = con.out();
  frameLine(out, kFrame);
  nameLine(out, first, second);
  pointsLine(out, first, second);
  powerLine(out, first, second);
  experienceLine(out, first, second);
  frameLine(out, kSeparator);
  first.bag.display();
  frameLine(out, kFrame);
  con.statusEnds();
}
