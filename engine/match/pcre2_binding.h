// PCRE2 behind one set of names for both code unit widths, the limits that end a runaway
// pattern, and what a compiled pattern holds: shared by compiling (pcre2_pattern.cpp) and
// searching (pattern_search.cpp), the only two files that include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 0  // both libraries, each call named with its width
#if defined(_WIN32)
#define PCRE2_STATIC
#endif
#include <pcre2.h>

// A runaway pattern ends with an error instead of a hang: about 10 million backtracking steps
// at one place (some tens of milliseconds), 64 MiB of the interpreter's heap, 8 MiB of JIT stack.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kHeapLimitKiB = 64 * 1024;
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMost = 8 * 1024 * 1024;

// The two libraries behind one set of names.
template <typename Unit>
struct Pcre2;

template <>
struct Pcre2<char> {
    using Code = pcre2_code_8;
    using CompileContext = pcre2_compile_context_8;
    using MatchContext = pcre2_match_context_8;
    using MatchData = pcre2_match_data_8;
    using JitStack = pcre2_jit_stack_8;
    static const PCRE2_UCHAR8* Subject(const char* units) {
        return reinterpret_cast<const PCRE2_UCHAR8*>(units);
    }
    static CompileContext* NewCompileContext() { return pcre2_compile_context_create_8(nullptr); }
    static void SetNewline(CompileContext* c) { pcre2_set_newline_8(c, PCRE2_NEWLINE_ANYCRLF); }
    static void Free(CompileContext* c) { pcre2_compile_context_free_8(c); }
    static Code* Compile(const char* pattern, std::size_t length, std::uint32_t options, int* error,
                         PCRE2_SIZE* offset, CompileContext* context) {
        return pcre2_compile_8(Subject(pattern), length, options, error, offset, context);
    }
    static void Jit(Code* code) {
        pcre2_jit_compile_8(code, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD);
    }
    static void Free(Code* code) { pcre2_code_free_8(code); }
    static int Info(const Code* code, std::uint32_t what, void* where) {
        return pcre2_pattern_info_8(code, what, where);
    }
    static MatchContext* NewMatchContext() { return pcre2_match_context_create_8(nullptr); }
    static void SetLimits(MatchContext* c) {
        pcre2_set_match_limit_8(c, kMatchLimit);
        pcre2_set_heap_limit_8(c, kHeapLimitKiB);
    }
    static void Free(MatchContext* c) { pcre2_match_context_free_8(c); }
    static JitStack* NewJitStack() {
        return pcre2_jit_stack_create_8(kJitStackStart, kJitStackMost, nullptr);
    }
    static void Assign(MatchContext* c, JitStack* stack) {
        pcre2_jit_stack_assign_8(c, nullptr, stack);
    }
    static void Free(JitStack* stack) { pcre2_jit_stack_free_8(stack); }
    static MatchData* NewMatchData(const Code* code) {
        return pcre2_match_data_create_from_pattern_8(code, nullptr);
    }
    static void Free(MatchData* data) { pcre2_match_data_free_8(data); }
    static int Match(const Code* code, const char* subject, std::size_t length, std::size_t from,
                     std::uint32_t options, MatchData* data, MatchContext* context) {
        return pcre2_match_8(code, Subject(subject), length, from, options, data, context);
    }
    static PCRE2_SIZE* Ovector(MatchData* data) { return pcre2_get_ovector_pointer_8(data); }
    static PCRE2_SPTR8 Mark(MatchData* data) { return pcre2_get_mark_8(data); }
};

template <>
struct Pcre2<std::uint16_t> {
    using Code = pcre2_code_16;
    using CompileContext = pcre2_compile_context_16;
    using MatchContext = pcre2_match_context_16;
    using MatchData = pcre2_match_data_16;
    using JitStack = pcre2_jit_stack_16;
    static const PCRE2_UCHAR16* Subject(const std::uint16_t* units) { return units; }
    static CompileContext* NewCompileContext() { return pcre2_compile_context_create_16(nullptr); }
    static void SetNewline(CompileContext* c) { pcre2_set_newline_16(c, PCRE2_NEWLINE_ANYCRLF); }
    static void Free(CompileContext* c) { pcre2_compile_context_free_16(c); }
    static Code* Compile(const std::uint16_t* pattern, std::size_t length, std::uint32_t options,
                         int* error, PCRE2_SIZE* offset, CompileContext* context) {
        return pcre2_compile_16(pattern, length, options, error, offset, context);
    }
    static void Jit(Code* code) {
        pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD);
    }
    static void Free(Code* code) { pcre2_code_free_16(code); }
    static int Info(const Code* code, std::uint32_t what, void* where) {
        return pcre2_pattern_info_16(code, what, where);
    }
    static MatchContext* NewMatchContext() { return pcre2_match_context_create_16(nullptr); }
    static void SetLimits(MatchContext* c) {
        pcre2_set_match_limit_16(c, kMatchLimit);
        pcre2_set_heap_limit_16(c, kHeapLimitKiB);
    }
    static void Free(MatchContext* c) { pcre2_match_context_free_16(c); }
    static JitStack* NewJitStack() {
        return pcre2_jit_stack_create_16(kJitStackStart, kJitStackMost, nullptr);
    }
    static void Assign(MatchContext* c, JitStack* stack) {
        pcre2_jit_stack_assign_16(c, nullptr, stack);
    }
    static void Free(JitStack* stack) { pcre2_jit_stack_free_16(stack); }
    static MatchData* NewMatchData(const Code* code) {
        return pcre2_match_data_create_from_pattern_16(code, nullptr);
    }
    static void Free(MatchData* data) { pcre2_match_data_free_16(data); }
    static int Match(const Code* code, const std::uint16_t* subject, std::size_t length,
                     std::size_t from, std::uint32_t options, MatchData* data,
                     MatchContext* context) {
        return pcre2_match_16(code, subject, length, from, options, data, context);
    }
    static PCRE2_SIZE* Ovector(MatchData* data) { return pcre2_get_ovector_pointer_16(data); }
    static PCRE2_SPTR16 Mark(MatchData* data) { return pcre2_get_mark_16(data); }
};

// Owns one PCRE2 object of any kind: each is released by its own Free.
template <typename Unit, typename Object>
struct Owned {
    struct Release {
        void operator()(Object* object) const { Pcre2<Unit>::Free(object); }
    };
    using Pointer = std::unique_ptr<Object, Release>;
};
template <typename Unit>
using OwnedCode = typename Owned<Unit, typename Pcre2<Unit>::Code>::Pointer;

// Each width twice: as it searches, and anchored at compile time for the searches that may
// only match at their start. PCRE2_ANCHORED given at match time would leave the JIT for the
// interpreter, which checks the rest of the subject for invalid UTF on every call.
struct Pattern::Compiled {
    OwnedCode<char> utf8, utf8Anchored;
    OwnedCode<std::uint16_t> utf16, utf16Anchored;
};
