#pragma once
// How registered native routines are called: the general caller converts
// every argument by its declared type and invokes the routine's
// description; fast callers call plain functions of five common shapes
// directly.

#include "qzscriptparse/scriptfunc.h"

namespace qz {

// Gives F the native code and the general caller, then lets it choose a
// fast one.
void BindNativeCode(TScriptFunc& F, const plat::TMethodInfo* Code);

// The general caller: arguments from the stack (or the declared defaults),
// converted by the declared types (var parameters in place), the routine
// invoked, var parameters written back, the result by the declared result
// type (a procedure gives 0).
void GenericNativeCall(
    TScriptFunc& F, plat::TObject* AObject, TScriptStack& Params, int StackTop, int AParamCount, Variant& Res);

// The general caller's direct step alone: Integers from the stack to code
// that takes and gives Integers (False, before any work, for anything the
// general caller must convert or check).
bool IntegerNativeCall(
    TScriptFunc& F, plat::TObject* AObject, TScriptStack& Params, int StackTop, int AParamCount, Variant& Res);

// The canonical signature of a declaration, as external routines are
// allowed by it: "(Double, Integer): Double".
String DeclaredSignature(const TScriptFunc& F);

} // namespace qz
