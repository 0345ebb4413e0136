// Where the identification library's numbers come from: the machine's identity
// text (machine-id or first disk serial) and the processor's identification.
// Pure functions over file contents and cpuid registers, plus readers that take
// the file-system root so that tests can lay out a made-up one.
#ifndef ORV_TOOLS_DISKID_IDENTITY_SOURCES_H_
#define ORV_TOOLS_DISKID_IDENTITY_SOURCES_H_

#include <cstdint>
#include <string>

namespace orv::diskid {

// The 32-bit FNV-1a hash of `text`. Pure function.
uint32_t Fnv1a32(const std::string& text);

// The text the machine number derives from, under the file-system `root`
// ("" for the real one): the first non-empty of root/etc/machine-id,
// root/var/lib/dbus/machine-id, and the serial of the first disk (by name, in
// root/sys/block, leaving out loop, ram, zram, dm-, md, sr, fd, nbd and zd
// devices: its device/serial, serial or device/wwid), white space trimmed.
// Empty when none can be read.
std::string MachineIdentityText(const std::string& root);

// The machine number: Fnv1a32 of MachineIdentityText(""), as a signed 32-bit
// pattern; 0 when there is no identity text.
int32_t MachineNumber();

// "<vendor> Family <f> Model <m> Stepping <s>" from cpuid leaf 0 (`vendor`,
// the 12 characters of ebx, edx, ecx) and leaf 1 (`eax`), with the extended
// family added for family 15 and the extended model for families 6 and 15.
std::string CpuTextFromCpuid(const std::string& vendor, uint32_t eax);

// The same text from /proc/cpuinfo content: vendor_id, cpu family, model and
// stepping of the first processor; on processors that report "CPU implementer"
// instead, "<implementer> Architecture <a> Variant <v> Part <p> Revision <r>"
// with the values as the file writes them. Empty when neither is there.
std::string CpuTextFromCpuinfo(const std::string& cpuinfo);

// The processor's text: from cpuid where the processor has it, else from
// root/proc/cpuinfo; empty when neither answers.
std::string ProcessorText(const std::string& root);

}  // namespace orv::diskid

#endif  // ORV_TOOLS_DISKID_IDENTITY_SOURCES_H_
