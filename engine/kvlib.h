/*
 * kvlib.h -- the whole interface between the Kavla script engine and the
 * programs and plug-ins that use it.
 *
 * Handles are opaque and pointer-sized. Integers cross as 64-bit values,
 * reals as doubles, texts as NUL-terminated UTF-8 strings.
 *
 * Lifetimes of ScriptValue handles:
 *  - the arguments a handler receives live until the handler returns;
 *  - a value made inside a handler (any context, or a null context) lives
 *    until that handler returns; storing it into an array or binding it as
 *    a global keeps the value itself alive as long as the array or global;
 *  - but a handler's callbacks take back what it made for each of them:
 *    the handles it passes to api_call_func that it made since its
 *    previous callback returned, when they are the last it made, go when
 *    that call returns (a value made before its first callback, or before
 *    the previous one, and passed to each stays), and a call's result
 *    lives until the handler's next call (or the handler's return), so
 *    that a handler calling back for ever holds one call's values: hold
 *    (api_hold_value) a value passed to a callback, or a result, that is
 *    still needed after that;
 *  - a handle the engine took back is refused, never read as another
 *    value: using it fails the run ("a handle was used after the engine
 *    took it back ..."); outside a run it reads as null, with a message on
 *    standard error;
 *  - a value made by a host outside any run with a context lives until the
 *    module is deleted or the next api_call_func made from outside a run
 *    on that context returns (so event callbacks do not accumulate values);
 *    api_exec_module leaves such values alone;
 *  - a value made with a null context outside any run lives until the next
 *    run on that thread (api_exec_module or api_call_func) returns: bind or
 *    store it before then.
 * Nobody releases handles: the engine reclaims them.
 *
 * Errors: api_input_error, api_runtime_error and api_runtime_error2 never
 * return. They unwind the handler's C++ frames (destructors run) back into
 * the engine, so handlers must be C++ (or C built with -fexceptions).
 * api_call_func never lets an error escape into its caller: inside a
 * handler it returns NULL and the error fails the run as soon as that
 * handler returns; from a host outside a run it returns NULL and prints
 * the message on standard error.
 */
#ifndef KVLIB_H
#define KVLIB_H

#include <stdint.h>
#include <stdio.h>

#if defined(__GNUC__)
#define KV_NORETURN __attribute__((noreturn))
#elif defined(__cplusplus)
#define KV_NORETURN [[noreturn]]
#else
#define KV_NORETURN _Noreturn
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define KV_API __attribute__((visibility("default")))
#else
#define KV_API
#endif

typedef struct kv_context_* EngineContext;    /* one module's running context */
typedef struct kv_value_* ScriptValue;        /* NULL reads as the null value */
typedef struct kv_module_* ScriptModule;      /* a parsed script file */
typedef struct kv_function_* ScriptFunction;  /* a script function; NULL = none */
typedef uint32_t TypeTag;                     /* 0 = global / untyped; else e.g. 'ISA' */

typedef ScriptValue (*PrimitiveHandler)(EngineContext ctx, int32_t argc, ScriptValue* argv);
typedef void (*UserDestructor)(void* object);

/* Messages written into caller buffers never exceed this, terminator included. */
#define KV_MESSAGE_SIZE 256

/* ---- registration (process-wide, thread-safe, usable from static initialisers) */
KV_API void api_add_primitive(const char* name, TypeTag tag, PrimitiveHandler handler);

/* ---- script runs */
KV_API ScriptModule api_parse_file(const char* path, char* error);
KV_API ScriptModule api_parse_file2(const char* relative_path, char* error, const char* base_directory);
KV_API EngineContext api_get_context(ScriptModule module);
KV_API void api_set_object(EngineContext ctx, const char* name, ScriptValue value);
KV_API int api_exec_module(ScriptModule module, char* error);
KV_API void api_delete_module(ScriptModule module);

/* ---- reading values (a value of another kind is converted where that makes sense) */
KV_API int64_t api_get_integer(EngineContext ctx, ScriptValue value);
KV_API double api_get_number(EngineContext ctx, ScriptValue value);
KV_API double api_get_real(EngineContext ctx, ScriptValue value);
KV_API const char* api_get_string(EngineContext ctx, ScriptValue value);
KV_API void* api_get_ptr(EngineContext ctx, ScriptValue value);
KV_API void* api_get_user(EngineContext ctx, ScriptValue value, TypeTag tag);
KV_API TypeTag api_get_type(ScriptValue value);
KV_API int api_is_integer(ScriptValue value);
KV_API int api_is_number(ScriptValue value);
KV_API int api_is_string(ScriptValue value);
KV_API int api_is_user(ScriptValue value);

/* ---- making values */
KV_API ScriptValue api_create_integer(EngineContext ctx, int64_t value);
KV_API ScriptValue api_create_real(EngineContext ctx, double value);
KV_API ScriptValue api_create_string(EngineContext ctx, const char* text);
KV_API ScriptValue api_create_array(EngineContext ctx, int32_t expected_count);
KV_API ScriptValue api_create_user(EngineContext ctx, void* object, int32_t reserved,
                                   UserDestructor destroy, TypeTag tag);

/* ---- arrays: ordered maps from text keys to values */
KV_API void api_set_array_object(EngineContext ctx, ScriptValue array, const char* key, ScriptValue value);
KV_API ScriptValue api_get_array_object(EngineContext ctx, ScriptValue array, const char* key);
KV_API void api_set_array_object2(EngineContext ctx, ScriptValue array, int32_t position, ScriptValue value);
KV_API ScriptValue api_get_array_object2(EngineContext ctx, ScriptValue array, int32_t position);
KV_API int32_t api_get_array_size(ScriptValue array);

/* ---- script functions */
KV_API ScriptFunction api_get_func(EngineContext ctx, const char* name);
KV_API ScriptValue api_call_func(EngineContext ctx, ScriptFunction function, int32_t argc, ScriptValue* argv);
/* api_call_event: as api_call_func, for a callback that stands on its own
 * wherever it runs (a GUI event dispatched from a modal loop that a handler
 * started): an error inside it ends that call only -- it returns NULL and
 * prints the message on standard error -- and the run or call beneath it
 * carries on untouched. */
KV_API ScriptValue api_call_event(EngineContext ctx, ScriptFunction function, int32_t argc, ScriptValue* argv);

/* ---- errors (none returns) */
KV_API KV_NORETURN void api_input_error(EngineContext ctx);
KV_API KV_NORETURN void api_runtime_error(EngineContext ctx, const char* message);
KV_API KV_NORETURN void api_runtime_error2(EngineContext ctx, const char* first, const char* second);

/* ---- buffer lengths (beyond the classic interface)
 * api_get_length: the byte length of a data buffer or of a user value whose
 * length was declared; 0 where the engine does not know it.
 * api_set_length: a module or host that lends memory to a script as a user
 * value declares how many bytes it spans, so the script's views over it and
 * modules reading it are bounded; declaring 0 says that nothing may be read
 * or written there. */
KV_API int64_t api_get_length(ScriptValue value);
KV_API void api_set_length(ScriptValue value, int64_t bytes);

/* api_get_string_length: the byte length of a string value, NUL bytes inside
 * it included (a script writes "a\0b"), or -1 for a value that is not a
 * string. A plug-in that hands texts to C APIs compares it with the length
 * of api_get_string's text to refuse a text that a NUL would cut short. */
KV_API int64_t api_get_string_length(ScriptValue value);

/* ---- values kept past a call
 * api_hold_value: a handle to the value that stays valid after the handler
 * returns, until api_drop_value(handle); the value lives at least as long.
 * A module that lends memory holds the values it lent, and when it frees or
 * moves that memory it declares their length 0 with api_set_length and drops
 * them. Views that scripts made over a lent value follow its declared length,
 * so a late use fails with an index error instead of touching freed memory.
 * api_drop_value accepts null. Handles are not shared between threads. */
KV_API ScriptValue api_hold_value(ScriptValue value);
KV_API void api_drop_value(ScriptValue held);

/* ---- limits a host puts on scripts (beyond the classic interface)
 * api_set_path_check: a host that confines scripts (a web server's base
 * directory) vets every file they open. The check installed on a thread
 * applies to the script files parsed on that thread and to the plug-ins
 * they import from their own directory; each module parsed keeps it for its
 * readfile and writefile calls, wherever it later runs. The engine calls
 * check(data, path, use) before opening anything, with the path as written,
 * and again with the path of the file it actually opened (symbolic links
 * resolved by the system) before reading or writing a byte, so swapping a
 * link in between does not get past it. check returns 0 to allow; any other
 * result refuses: the parse or run fails with "access to 'path' refused".
 * A NULL check removes it for the thread. A host that installs a check
 * confines its scripts to regular files: a pipe, a FIFO or a device is
 * "not a regular file" for their parse, readfile, writefile and plug-ins,
 * whatever the check allows, and a path through /proc's links to a file a
 * process holds open (/dev/stdout, /dev/stderr, /dev/stdin, /dev/fd/N,
 * /proc/self/fd/N, /proc/PID/fd/N) "names a file a process holds open",
 * whatever that file is and whatever the check makes of the spelling, and
 * one through another of a process's links there (/proc/self/cwd/x,
 * /proc/self/root/..., /proc/self/exe) "leads through a process's link in
 * /proc"; without one (kvrun, kvw, kvoffice) they open as
 * the shell opens them. A plug-in beside a confined script is vetted by
 * its name and by the file it leads to. Every host loads a plug-in by its
 * resolved path, so that its $ORIGIN is the folder of its own file. Plug-ins installed beside the
 * engine are not vetted themselves; the files their methods open for a
 * script go through api_open_file, below, and so through the same check.
 * Paths with an embedded NUL byte are refused always.
 *
 * api_set_time_limit: a run of the module (api_exec_module, or an
 * api_call_func from outside a run) that is still running after this many
 * seconds fails with "time limit exceeded"; a readfile or writefile that
 * waits on a pipe or FIFO (unconfined) ends then too. Checked at every loop turn and
 * every call of a script function, and as a run's strings, arrays and
 * buffers grow (every 256 KB made), so that one loop turn that builds a huge
 * value cannot run far past it; 0 or less means no limit, the default.
 *
 * api_set_memory_limit: bounds what the module's strings, arrays and
 * buffers hold, counted from its first run on and across runs and calls
 * from the host: a value made by a run or call is counted until it dies,
 * whenever that is (a host that binds a global anew or lets go of a value
 * gives its bytes back). A run of the module (as above) that would pass
 * this many bytes fails with "memory limit exceeded" before it takes them;
 * a builtin that builds a long text or array (join, string, print, format,
 * readfile...) fails so before it builds past the limit. A run or call
 * that fails on the limit leaves the module holding no more than before it
 * began: its globals, and every array made before it (its length and its
 * elements), are put back as it found them, what it built is freed and the
 * memory given back to the system. Until a run ends, what it replaced in
 * globals and older arrays stays held (and counted, with 24 bytes of log
 * for each element replaced and a bit for each element of an array it
 * changed), so that it can be put back: a plug-in's object made before the
 * run and dropped by it is destroyed when the run ends. Not put back: the
 * contents of buffers and the state of plug-ins' objects. Not counted:
 * values the host makes outside runs, and what plug-ins allocate
 * themselves. 0 or less means no limit, the default (kvrun and kvw set
 * none). */
#define KV_PATH_READ 1    /* readfile */
#define KV_PATH_WRITE 2   /* writefile */
#define KV_PATH_SCRIPT 3  /* a script file being parsed */
#define KV_PATH_IMPORT 4  /* a plug-in in the script's directory */
typedef int (*PathCheck)(void* data, const char* path, int use);
KV_API void api_set_path_check(PathCheck check, void* data);
KV_API void api_set_time_limit(EngineContext ctx, double seconds);
KV_API void api_set_memory_limit(EngineContext ctx, int64_t bytes);

/* ---- files a script names (beyond the classic interface)
 * api_open_file: the one way a plug-in opens a file or folder whose name
 * came from a script, so that the host's path check holds for it as for
 * readfile and writefile: the check of the module running on ctx sees the
 * path as written (KV_PATH_READ for reading, KV_PATH_WRITE for writing,
 * making or a folder written into), then the file actually opened, links
 * resolved, before a byte is read, written or truncated; a file made anew
 * is made only inside a folder the check allows. Under a check only a
 * regular file is opened (a folder for the folder modes): a FIFO, a device
 * or a socket is refused without blocking, as readfile refuses it. Without
 * a check (kvrun, kvw, kvoffice) it opens as open(2) would, pipes, FIFOs
 * and devices included (a FIFO's open waits for its other end), except
 * during a run under a time limit, which the engine could not hold the
 * plug-in's own reads and writes to: then regular files only. A path that
 * a NUL byte cut from one of the handler's text arguments (the text before
 * the NUL, alone or as the path's folder or last name) is refused
 * (KV_OPEN_REFUSED, "the path contains a NUL byte").
 *
 * Returns a descriptor (close-on-exec, blocking; the caller closes it,
 * e.g. through fdopen and fclose):
 *  - KV_OPEN_READ: an existing file, read only;
 *  - KV_OPEN_WRITE: written from its start, made when missing (mode 0666
 *    less the umask), emptied only once vetted;
 *  - KV_OPEN_APPEND: as KV_OPEN_WRITE, written at its end and kept;
 *  - KV_OPEN_FOLDER: an existing folder whose files are read (an
 *    O_RDONLY | O_DIRECTORY descriptor);
 *  - KV_OPEN_OUTPUT_FOLDER: an existing folder that files are written into.
 * A folder's descriptor vets the folder only: open each file in it through
 * api_open_file too (folder + "/" + name), or with openat() and O_NOFOLLOW.
 * On failure nothing was opened, made or changed, and message (at least
 * KV_MESSAGE_SIZE bytes, or NULL) holds the reason:
 *  - KV_OPEN_REFUSED: the check refused the path; message holds "access to
 *    'path' refused" (errno EACCES), or "the path contains a NUL byte". Fail the method with that text
 *    (api_runtime_error) and read or write nothing;
 *  - -1: the system's reason (errno set), or "not a regular file". The
 *    plug-in reports it with the file's name and this reason
 *    (kvfile::reasonSuffix), so that it never reads as a missing file.
 * Call it with the ctx of the handler (or of the run it serves); it may be
 * called from a thread the plug-in started while that handler runs. The
 * engine calls a host's check on one thread at a time, so a check need not
 * be safe to run concurrently. */
#define KV_OPEN_READ 1
#define KV_OPEN_WRITE 2
#define KV_OPEN_APPEND 3
#define KV_OPEN_FOLDER 4
#define KV_OPEN_OUTPUT_FOLDER 5
#define KV_OPEN_REFUSED (-2)
KV_API int api_open_file(EngineContext ctx, const char* path, int mode, char* message);

/* A file opened for writing (KV_OPEN_WRITE, KV_OPEN_APPEND) that is the
 * process's own standard output -- the same file as stdout's descriptor:
 * /dev/stdout, /proc/self/fd/1, the pipe behind it, the file the shell
 * redirected it to with > or >> -- is never emptied nor written at an
 * offset of its own: api_open_file gives a duplicate of stdout's
 * descriptor (its offset and append mode shared) once what stdout buffered
 * has gone out.
 *
 * api_open_output: api_open_file for a plug-in that writes through stdio.
 * mode is KV_OPEN_WRITE or KV_OPEN_APPEND; it returns 0 with the stream in
 * *stream, or -1 / KV_OPEN_REFUSED with message as api_open_file. A path
 * that is the process's own standard output gives stdout itself, the
 * stream print writes to, so that the plug-in's lines and the script's
 * printed ones reach it in the order they were written, however the output
 * is redirected. Never fclose stdout: flush it (and check that flush)
 * where another stream would be closed. */
KV_API int api_open_output(EngineContext ctx, const char* path, int mode, FILE** stream, char* message);

/* ---- failures with nobody to raise them to
 * api_report_failure: a plug-in whose work fails where no handler runs to
 * fail -- in the destructor of a value the script dropped, or while a
 * module is deleted (an animation's last block written as its renderer
 * dies) -- reports it here: the message (one line) goes to standard error
 * and the process's count of such failures grows. A host reads the count
 * with a null message (nothing is reported then) and fails when it grew:
 * kvrun exits 1. Returns the count, the new failure included. Thread-safe. */
KV_API int api_report_failure(const char* message);

#ifdef __cplusplus
}
#endif

#endif /* KVLIB_H */
