/* A small Windows program that checks what the host-level tests rely on
   from Wine: the ANSI code page, a message box that can be found and
   dismissed (or that fails at once without a display), and non-ASCII file
   names through the wide and the narrow file API.  Each command prints one
   line and exits 0 when the behaviour is as expected, 1 otherwise. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The caption names the process, so that probes running at once each find
   their own box. */
static wchar_t caption[64];
static const char kContent[] = "probe contents\n";

static DWORD WINAPI show_box(void *result)
{
    *(int *)result = MessageBoxW(NULL, L"dismissed by the main thread",
                                 caption, MB_OK);
    return 0;
}

/* Shows a box from a second thread, finds it by caption and presses OK. */
static int cmd_msgbox_dismiss(void)
{
    int result = -1;
    HANDLE thread = CreateThread(NULL, 0, show_box, &result, 0, NULL);
    HWND box = NULL;
    for (int i = 0; i < 200 && !box; i++) { /* up to 10 s */
        Sleep(50);
        box = FindWindowW(NULL, caption);
    }
    if (box)
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    DWORD waited = WaitForSingleObject(thread, 10000);
    printf("found=%d result=%d\n", box != NULL, result);
    return box && waited == WAIT_OBJECT_0 && result == IDOK ? 0 : 1;
}

/* Without a display the box cannot be created and the call fails instead of
   waiting for a click: 0 on Windows, -1 from Wine (its dialog code's failure
   value).  The time goes to standard error, for the record only. */
static int cmd_msgbox_fail(void)
{
    DWORD start = GetTickCount();
    int result = MessageBoxW(NULL, L"no display", caption, MB_OK);
    DWORD ms = GetTickCount() - start;
    printf("result=%d\n", result);
    fprintf(stderr, "MessageBoxW failed after %lu ms\n", (unsigned long)ms);
    return result == 0 || result == -1 ? 0 : 1;
}

static int write_and_close(HANDLE file)
{
    DWORD written = 0;
    BOOL ok = file != INVALID_HANDLE_VALUE &&
              WriteFile(file, kContent, sizeof kContent - 1, &written, NULL) &&
              written == sizeof kContent - 1;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return ok;
}

static int read_matches_and_close(HANDLE file)
{
    char buf[64];
    DWORD got = 0;
    BOOL ok = file != INVALID_HANDLE_VALUE &&
              ReadFile(file, buf, sizeof buf, &got, NULL) &&
              got == sizeof kContent - 1 && memcmp(buf, kContent, got) == 0;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return ok;
}

static HANDLE open_w(const wchar_t *name, DWORD disposition, DWORD access)
{
    return CreateFileW(name, access, 0, NULL, disposition,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

static HANDLE open_a(const char *name, DWORD disposition, DWORD access)
{
    return CreateFileA(name, access, 0, NULL, disposition,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

/* "caf\u00e9-\u65e5\u672c.txt" in the current directory: created and read
   back through the wide API. */
static int cmd_file_wide(void)
{
    const wchar_t *name = L"caf\u00e9-\u65e5\u672c.txt";
    int created = write_and_close(open_w(name, CREATE_NEW, GENERIC_WRITE));
    int reread = read_matches_and_close(open_w(name, OPEN_EXISTING, GENERIC_READ));
    printf("created=%d reread=%d\n", created, reread);
    return created && reread ? 0 : 1;
}

/* "\u65e5\u672c.txt" written in code page 932 bytes and created through the
   narrow API; the same file must then open through its wide name. */
static int cmd_file_narrow(void)
{
    const char *narrow = "\x93\xfa\x96\x7b.txt";
    const wchar_t *wide = L"\u65e5\u672c.txt";
    if (GetACP() != 932) {
        printf("acp=%u, not 932\n", GetACP());
        return 1;
    }
    int created = write_and_close(open_a(narrow, CREATE_NEW, GENERIC_WRITE));
    int reread_a = read_matches_and_close(open_a(narrow, OPEN_EXISTING, GENERIC_READ));
    int reread_w = read_matches_and_close(open_w(wide, OPEN_EXISTING, GENERIC_READ));
    printf("created=%d reread_a=%d reread_w=%d\n", created, reread_a, reread_w);
    return created && reread_a && reread_w ? 0 : 1;
}

int main(int argc, char **argv)
{
    const char *cmd = argc > 1 ? argv[1] : "";
    swprintf(caption, sizeof caption / sizeof caption[0],
             L"wine probe \u00e9\u65e5 %lu", GetCurrentProcessId());
    if (strcmp(cmd, "acp") == 0) {
        printf("acp=%u oemcp=%u\n", GetACP(), GetOEMCP());
        return 0;
    }
    if (strcmp(cmd, "args") == 0) {
        for (int i = 2; i < argc; i++)
            printf("[%s]", argv[i]);
        printf("\n");
        return 0;
    }
    if (strcmp(cmd, "exit") == 0)
        return argc > 2 ? atoi(argv[2]) : 0;
    if (strcmp(cmd, "crash") == 0) {
        /* An unhandled access violation: the exit code is 0xC0000005. */
        volatile int *nowhere = NULL;
        *nowhere = 1;
        return 0;
    }
    if (strcmp(cmd, "msgbox-dismiss") == 0)
        return cmd_msgbox_dismiss();
    if (strcmp(cmd, "msgbox-fail") == 0)
        return cmd_msgbox_fail();
    if (strcmp(cmd, "file-wide") == 0)
        return cmd_file_wide();
    if (strcmp(cmd, "file-narrow") == 0)
        return cmd_file_narrow();
    fprintf(stderr, "usage: wine_probe acp|args ...|exit N|crash|msgbox-dismiss|"
                    "msgbox-fail|file-wide|file-narrow\n");
    return 2;
}
