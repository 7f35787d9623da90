#ifndef KELVADOR_RECORDS_SORT_THREAD_ANNOTATIONS_H_
#define KELVADOR_RECORDS_SORT_THREAD_ANNOTATIONS_H_

// Marks which lock guards a field, so that clang's thread safety analysis
// (-Wthread-safety) can check every access; other compilers ignore them.
#if defined(__clang__)
#define KELVADOR_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KELVADOR_THREAD_ANNOTATION(x)
#endif

// The field is read and written only with `lock` held.
#define GUARDED_BY(lock) KELVADOR_THREAD_ANNOTATION(guarded_by(lock))

// The function is called only with `lock` held.
#define REQUIRES(lock) KELVADOR_THREAD_ANNOTATION(requires_capability(lock))

#endif  // KELVADOR_RECORDS_SORT_THREAD_ANNOTATIONS_H_
