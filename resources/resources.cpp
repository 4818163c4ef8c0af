// The program's pictures, compiled in; this file only gives the library a body.
