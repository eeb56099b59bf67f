// FaultHelpers.h - functions that fault for real, one per kind of machine fault.
#pragma once

namespace FaultHelpers {

int ReadNull();
void WriteNull();
void WriteReadOnly();
int DivideByZero(int numerator);
double Divide(double numerator, double denominator);
double Multiply(double left, double right);
void ExecuteIllegal();
void ExecutePrivileged();
int ReadByte(const volatile char* address);
// Recurses without end, each level through a function of another source file.
int Recurse(int depth);
int RecurseAgain(int depth);

} // namespace FaultHelpers
