// Opening a port: names, the WIN.INI mapping, exclusive use, the line
// settings applied to the device for real, GETMAXCOM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "platform/comm.h"
#include "tests/comm/pty_fixture.h"

namespace {

// The settings are checked twice, on the device through termios and in the DCB that GetCommState
// returns, so a value that is only recorded or only applied fails one of the halves.
TEST_F(CommTest, MappedPortOpensAndTakesTheSystemsLineSettings) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  // The master reports the slave's settings.
  termios t{};
  ASSERT_EQ(tcgetattr(pty_.master, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B38400));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B38400));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_NE(t.c_cflag & CREAD, 0u);
  // CLOCAL makes the line ignore carrier, so a host that raises no modem signals does not count as
  // hung up.
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  // Each of these input flags would alter the stream or its flow control: ICRNL turns a carriage
  // return into a line feed, ISTRIP cuts bytes to 7 bits, and IXANY lets any byte restart stopped
  // output.
  EXPECT_EQ(t.c_iflag & (IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cc[VSTART], 0x11);
  EXPECT_EQ(t.c_cc[VSTOP], 0x13);

  DCB dcb{};
  ASSERT_EQ(GetCommState(id, &dcb), 0);
  EXPECT_EQ(dcb.Id, id);
  EXPECT_EQ(dcb.BaudRate, CBR_38400);
  EXPECT_EQ(dcb.fOutX, 1u);
  EXPECT_EQ(dcb.fInX, 1u);
  EXPECT_EQ(dcb.EvtChar, 0x0A);
}

// Calls OpenComm directly and sets nothing, so what is checked here is the state the open itself
// leaves: 8 bits, no parity and, unlike after OpenAndSetUp, no XON/XOFF.
TEST_F(CommTest, RawFromTheMomentItOpens) {
  const int id = OpenComm("COM2", 4096, 4096);
  ASSERT_GE(id, 0);
  opened_.push_back(id);
  termios t{};
  ASSERT_EQ(tcgetattr(pty_.master, &t), 0);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);   // nothing the host sends is echoed back
  DCB dcb{};
  ASSERT_EQ(GetCommState(id, &dcb), 0);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.fOutX, 0u);
}

TEST_F(CommTest, SettingsTheDeviceCannotTakeAreRefusedAndChangeNothing) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(pty_.master, &before), 0);
  DCB good{};
  ASSERT_EQ(GetCommState(id, &good), 0);
  struct Case {
    const char* what;
    void (*change)(DCB*);
    int expected;
  };
  // Each row spoils one field of a block that is otherwise good, and names the error that field
  // must give.
  const Case cases[] = {
      {"unknown rate", [](DCB* d) { d->BaudRate = 12345; }, IE_BAUDRATE},
      {"rate without termios speed", [](DCB* d) { d->BaudRate = CBR_14400; }, IE_BAUDRATE},
      {"4 data bits", [](DCB* d) { d->ByteSize = 4; }, IE_BYTESIZE},
      {"9 data bits", [](DCB* d) { d->ByteSize = 9; }, IE_BYTESIZE},
      {"parity 5", [](DCB* d) { d->Parity = 5; }, IE_DEFAULT},
      {"stop bits 3", [](DCB* d) { d->StopBits = 3; }, IE_DEFAULT},
      {"XON equals XOFF", [](DCB* d) { d->XoffChar = d->XonChar; }, IE_DEFAULT},
      {"closed port", [](DCB* d) { d->Id = kCommMaxOpen - 1; }, IE_NOPEN},
  };
  for (const Case& c : cases) {
    // A fresh copy for each row keeps one row's bad value out of the next, so the error can only
    // come from the field just changed.
    DCB d = good;
    c.change(&d);
    EXPECT_EQ(SetCommState(&d), c.expected) << c.what;
  }
  // Read after all the refusals: a block that was checked only after part of it had reached the
  // device would show here as a changed speed or flag.
  termios after{};
  ASSERT_EQ(tcgetattr(pty_.master, &after), 0);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(SetCommState(nullptr), IE_NOPEN);
}

TEST_F(CommTest, PlainRatesAndOtherFramesAreApplied) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  DCB d{};
  ASSERT_EQ(GetCommState(id, &d), 0);
  d.BaudRate = 115200;
  d.StopBits = TWOSTOPBITS;
  d.fOutX = d.fInX = 0;
  ASSERT_EQ(SetCommState(&d), 0);
  termios t{};
  ASSERT_EQ(tcgetattr(pty_.master, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  // A pseudo-terminal always keeps 8 bits without parity; the block keeps
  // what was asked, and a real line gets it.
  d.ByteSize = 7;
  d.Parity = EVENPARITY;
  ASSERT_EQ(SetCommState(&d), 0);
  // The frame is read back through GetCommState and not from the master, because the
  // pseudo-terminal would not show the 7 bits and parity.
  DCB back{};
  ASSERT_EQ(GetCommState(id, &back), 0);
  EXPECT_EQ(back.ByteSize, 7);
  EXPECT_EQ(back.Parity, EVENPARITY);
}

// Goes through the ways to reach a device that is already open: the same name, another name for
// the same path, and a plain open outside the comm calls. Then it closes the port and opens it
// again, which works only if CloseComm lets go of the device.
TEST_F(CommTest, PortIsOpenedExclusively) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  EXPECT_EQ(OpenComm("COM2", 4096, 4096), IE_OPEN);
  // The same device under another port number is the same port.
  WritePorts({"COM2=" + pty_.slave, "COM3=" + pty_.slave});
  EXPECT_EQ(OpenComm("COM3", 4096, 4096), IE_OPEN);
  // Another program: refused by TIOCEXCL unless it is root, and it sees our lock.
  const int other = open(pty_.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  // An ordinary user is stopped at open itself. errno is still the one open set, since geteuid
  // does not fail and leaves it alone.
  if (geteuid() != 0) {
    EXPECT_LT(other, 0);
    EXPECT_EQ(errno, EBUSY);
  }
  // Root gets past TIOCEXCL, so here the lock has to do the refusing. A flock belongs to the open
  // file description, so this second open conflicts with the port's even within one process.
  if (other >= 0) {
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    close(other);
  }
  ASSERT_EQ(CloseComm(id), 0);
  opened_.clear();
  const int again = OpenAndSetUp();
  EXPECT_GE(again, 0);
}

TEST_F(CommTest, DeviceHeldByAnotherProgramIsBusy) {
  const int other = open(pty_.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  // Only the lock is taken, not TIOCEXCL, so OpenComm can open the device and has to notice the
  // lock to answer IE_OPEN. Closing the one descriptor below releases it.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(OpenComm("COM2", 4096, 4096), IE_OPEN);
  close(other);
  EXPECT_GE(OpenAndSetUp(), 0);
}

// A name is COM in any case, then a number from 1 to 99 without a leading zero, and nothing before
// or after. COM2 is mapped to a working device, so "COM2:" and " COM2" can fail only for their
// spelling. A well-formed name without a usable device gives IE_HARDWARE instead, as the next test
// shows.
TEST_F(CommTest, NamesThatAreNotComPortsAreBadIds) {
  for (const char* name : {"COM0", "COM100", "COM", "COM01", "COM1x", "COM2:", "LPT1", "",
                           "/dev/ttyS0", "COM-1", " COM2"}) {
    EXPECT_EQ(OpenComm(name, 4096, 4096), IE_BADID) << name;
  }
  EXPECT_EQ(OpenComm(nullptr, 4096, 4096), IE_BADID);
  const int id = OpenComm("com2", 4096, 4096);   // the prefix in any case
  EXPECT_GE(id, 0);
  if (id >= 0) opened_.push_back(id);
}

TEST_F(CommTest, PortsWithoutAUsableDeviceFailToOpen) {
  const std::string regular = root_ + "/plain-file";
  { std::ofstream(regular) << "x"; }
  WritePorts({"COM2=" + pty_.slave, "COM4=" + root_ + "/no-such-device", "COM5=ttyS0",
              "COM6=" + regular, "COM7=/dev/null"});
  struct Case {
    const char* name;
    int expected;
  };
  const Case cases[] = {
      {"COM4", IE_HARDWARE},   // missing
      {"COM5", IE_HARDWARE},   // not an absolute path
      {"COM6", IE_HARDWARE},   // not a device
      {"COM7", IE_HARDWARE},   // a device, but no serial line
  };
  for (const Case& c : cases) EXPECT_EQ(OpenComm(c.name, 4096, 4096), c.expected) << c.name;
  // An unmapped port goes to its default node only; absent here for a high number.
  struct stat st {};
  // Port numbers count from 1 and the nodes from 0, so COM98 belongs to /dev/ttyS97. The check is
  // left out on a machine that has that node.
  if (stat("/dev/ttyS97", &st) != 0) {
    EXPECT_EQ(OpenComm("COM98", 4096, 4096), IE_HARDWARE);
  }
}

TEST_F(CommTest, TooManyOpenPortsRunOutOfIds) {
  // Each port needs a device of its own, since a shared one would be refused with IE_OPEN. The one
  // pair too many is a working device as well, so the last open can fail only for want of an id.
  std::vector<PtyPair> pairs(kCommMaxOpen + 1);
  std::vector<std::string> lines;
  for (int i = 0; i < kCommMaxOpen + 1; ++i) {
    ASSERT_TRUE(pairs[i].Open());
    // The names run from COM10 to COM(10 + kCommMaxOpen). They must stay at COM99 or below, or the
    // last open would give IE_BADID and not IE_MEMORY.
    lines.push_back("COM" + std::to_string(10 + i) + "=" + pairs[i].slave);
  }
  WritePorts(lines);
  for (int i = 0; i < kCommMaxOpen; ++i) {
    const int id = OpenComm(("COM" + std::to_string(10 + i)).c_str(), 4096, 4096);
    ASSERT_GE(id, 0);
    opened_.push_back(id);
  }
  EXPECT_EQ(OpenComm(("COM" + std::to_string(10 + kCommMaxOpen)).c_str(), 4096, 4096), IE_MEMORY);
  for (PtyPair& p : pairs) p.CloseMaster();
}

// The highest default node /dev/ttyS<n-1> on this machine, as a port number.
int HighestDefaultPort() {
  // Counts down, so the first character device found is the highest; a result of 0 means there is
  // none.
  for (int n = kCommMaxPortNumber; n >= 1; --n) {
    struct stat st {};
    if (stat(("/dev/ttyS" + std::to_string(n - 1)).c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
      return n;
    }
  }
  return 0;
}

TEST_F(CommTest, GetMaxComCountsMappedPortsAndDefaultNodes) {
  const int machine = HighestDefaultPort();
  struct Case {
    std::vector<std::string> lines;
    int highest;   // port number the answer is built from, before the machine's nodes
  };
  const Case cases[] = {
      {{"COM99=/dev/ttyUSB0"}, 99},
      {{"COM57=/dev/ttyUSB0", "COM3=/dev/ttyUSB1"}, 57},
      {{"COM80="}, 0},                                     // an empty line maps nothing
      {{"COM150=/dev/ttyUSB0", "COMX=/dev/ttyUSB0"}, 0},   // not port names
      {{}, 0},
  };
  for (const Case& c : cases) {
    WritePorts(c.lines);
    // GETMAXCOM answers with a number that counts from 0. With COM57 mapped and /dev/ttyS31 as the
    // machine's highest node, the larger of 57 and 32 is taken and the answer is 56; with nothing
    // mapped it is 31. With neither a mapping nor a node it is 0, the same as for COM1 alone.
    const int highest = std::max(c.highest, machine);
    EXPECT_EQ(EscapeCommFunction(0, GETMAXCOM), highest > 0 ? highest - 1 : 0)
        << (c.lines.empty() ? "" : c.lines[0]);
  }
}

TEST_F(CommTest, CallsOnPortsThatAreNotOpenChangeNothing) {
  char buf[8];
  COMSTAT stat{};
  // Starts out nonzero, so the 0 expected after the first call must have been written by
  // GetCommError, even for an id that is not open.
  stat.cbInQue = 99;
  DCB dcb{};
  // Below the range, its first and last id with nothing open, one past its end, and far outside
  // it.
  for (int id : {-1, 0, kCommMaxOpen - 1, kCommMaxOpen, 1000}) {
    EXPECT_EQ(ReadComm(id, buf, sizeof buf), 0);
    EXPECT_EQ(WriteComm(id, "x", 1), 0);
    EXPECT_EQ(GetCommError(id, &stat), 0);
    EXPECT_EQ(stat.cbInQue, 0u);
    EXPECT_EQ(GetCommState(id, &dcb), IE_NOPEN);
    EXPECT_EQ(CloseComm(id), IE_NOPEN);
    EXPECT_EQ(SetCommEventMask(id, EV_RXCHAR), nullptr);
    EXPECT_EQ(GetCommEventMask(id, EV_RXCHAR), 0u);
    EXPECT_FALSE(EnableCommNotification(id, hwnd_, 2000, -1));
    // Codes that act on a line need an open port, unlike GETMAXCOM, which the test above asks with
    // id 0 and no port open.
    EXPECT_EQ(EscapeCommFunction(id, SETDTR), -1);
  }
}

TEST_F(CommTest, ModemLinesOnAPseudoTerminalAreNotAnError) {
  const int id = OpenAndSetUp();
  ASSERT_GE(id, 0);
  for (int f : {SETDTR, CLRDTR, SETRTS, CLRRTS, RESETDEV})
    EXPECT_EQ(EscapeCommFunction(id, f), 0) << f;
  // The port is open here, so the -1 comes from the unknown code and not from the id.
  EXPECT_EQ(EscapeCommFunction(id, 77), -1);
}

}   // namespace
