#include "game/status_screen.h"

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <string>

#include "game/console.h"
#include "game/player.h"
#include "game/services.h"

namespace {

constexpr const char* kFrame = "##############################################################";
constexpr const char* kSeparator = "--------------------------------------------------------------";

// Statistics above 999 are shown as 999 so that the frame stays straight.
int capped(int value) { return value > 999 ? 999 : value; }

// A name right-aligned in 10 terminal columns; a wider one takes what it needs.
std::string padded(const std::string& name) {
  constexpr int kNameColumns = 10;
  const int columns = gameConsole().columnsOf(name);
  return std::string(static_cast<std::size_t>(std::max(kNameColumns - columns, 0)), ' ') + name;
}

void nameLine(std::ostream& out, const player& first, const player& second) {
  out << "# Player" << padded(first.name) << "   LV. " << std::setw(3) << first.LV << "  # Opponent"
      << padded(second.name) << "   LV. " << std::setw(3) << second.LV << " #" << std::endl;
}

void pointsHalf(std::ostream& out, const player& fighter) {
  out << std::setw(3) << capped(fighter.HP) << "/" << std::setw(3) << capped(fighter.HPmax)
      << " | MP " << std::setw(3) << capped(fighter.MP) << "/" << std::setw(3)
      << capped(fighter.MPmax);
}

void pointsLine(std::ostream& out, const player& first, const player& second) {
  out << "# HP ";
  pointsHalf(out, first);
  out << "     # HP ";
  pointsHalf(out, second);
  out << "      #" << std::endl;
}

void powerHalf(std::ostream& out, const player& fighter) {
  out << std::setw(3) << capped(fighter.AP) << " | DP " << std::setw(3) << capped(fighter.DP)
      << " | speed " << std::setw(3) << capped(fighter.speed);
}

void powerLine(std::ostream& out, const player& first, const player& second) {
  out << "# AP ";
  powerHalf(out, first);
  out << " # AP ";
  powerHalf(out, second);
  out << "  #" << std::endl;
}

void experienceLine(std::ostream& out, const player& first, const player& second) {
  out << "# EXP" << std::setw(7) << first.EXP << " Job: " << std::setw(7);
  first.showRole();
  out << "   # EXP" << std::setw(7) << second.EXP << " Job: " << std::setw(7);
  second.showRole();
  out << "    #" << std::endl;
}

}  // namespace

void showinfo(const player& first, const player& second) {
  console& con = gameConsole();
  con.clear();
  std::ostream& out = con.out();
  out << kFrame << std::endl;
  nameLine(out, first, second);
  pointsLine(out, first, second);
  powerLine(out, first, second);
  experienceLine(out, first, second);
  out << kSeparator << std::endl;
  first.bag.display();
  out << kFrame << std::endl;
}
