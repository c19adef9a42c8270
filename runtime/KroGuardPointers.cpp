// Control Flow Guard's two pointers, through which the code built with
// -mguard=cf checks every indirect call (x86: the check, target in ecx) or
// makes it (x64: the dispatch, target in rax). The toolchain's runtime
// (MinGW-w64 10) has none, so the project defines them: a plain check and
// a plain dispatch, which a CFG-enforcing Windows loader replaces with its
// own through the load configuration (KroLoadConfig.cpp).
extern "C" {
// Accepts every target. It clobbers no register, as the check must not.
__attribute__((no_stack_protector)) void KroGuardCheckNothing() {}

#if defined(__x86_64__)
// Jumps to the target, which the caller passes in rax.
void KroGuardDispatchPlain();
__asm__(".text\n"
        ".globl KroGuardDispatchPlain\n"
        "KroGuardDispatchPlain:\n"
        "    jmp *%rax\n");
#endif

// In .00cfg, as with Visual Studio's runtime: lld places it in the image's
// read-only data, where the loader writes its own functions at load.
extern void (*const __guard_check_icall_fptr)();
__attribute__((section(".00cfg"))) void (*const __guard_check_icall_fptr)() = KroGuardCheckNothing;
#if defined(__x86_64__)
extern void (*const __guard_dispatch_icall_fptr)();
__attribute__((section(".00cfg"))) void (*const __guard_dispatch_icall_fptr)() = KroGuardDispatchPlain;
#endif
} // extern "C"
