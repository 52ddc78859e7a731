#pragma once

// The host interface's functions under names of their own, for the Pd build.
//
// Pd's own functions have the names of several host functions (class_new, class_addmethod,
// gensym, outlet_new, atom_getfloat) with other signatures. Every source of the Pd build that is
// compiled against the host interface (the framework, an object's sources, the adapter's side
// that implements the interface) gets this header before anything else, so each host function
// is declared, called and defined as kelm_host_<name>: the external never defines a function
// of Pd's, and never calls Pd's by accident. The adapter's other side, which includes Pd's
// header, is compiled without it and calls Pd's functions by their own names.
//
// One line per function of orvel_api.h, in its order.

#define gensym kelm_host_gensym
#define gensym_tr kelm_host_gensym_tr
#define atom_setlong kelm_host_atom_setlong
#define atom_setfloat kelm_host_atom_setfloat
#define atom_setsym kelm_host_atom_setsym
#define atom_setobj kelm_host_atom_setobj
#define atom_getlong kelm_host_atom_getlong
#define atom_getfloat kelm_host_atom_getfloat
#define atom_getsym kelm_host_atom_getsym
#define class_new kelm_host_class_new
#define class_addmethod kelm_host_class_addmethod
#define class_register kelm_host_class_register
#define attr_offset_new kelm_host_attr_offset_new
#define class_addattr kelm_host_class_addattr
#define class_time_addattr kelm_host_class_time_addattr
#define class_attr_addattr_format kelm_host_class_attr_addattr_format
#define class_attr_addattr_parse kelm_host_class_attr_addattr_parse
#define class_attr_addattr_atoms kelm_host_class_attr_addattr_atoms
#define object_alloc kelm_host_object_alloc
#define object_free kelm_host_object_free
#define proxy_new kelm_host_proxy_new
#define proxy_getinlet kelm_host_proxy_getinlet
#define outlet_new kelm_host_outlet_new
#define outlet_int kelm_host_outlet_int
#define attr_args_offset kelm_host_attr_args_offset
#define attr_args_process kelm_host_attr_args_process
#define object_attr_setvalueof kelm_host_object_attr_setvalueof
#define object_getmethod kelm_host_object_getmethod
#define object_attach_byptr_register kelm_host_object_attach_byptr_register
#define object_dictionaryarg kelm_host_object_dictionaryarg
#define attr_dictionary_process kelm_host_attr_dictionary_process
#define jbox_ready kelm_host_jbox_ready
#define sysmem_newptr kelm_host_sysmem_newptr
#define sysmem_freeptr kelm_host_sysmem_freeptr
#define dictionary_new kelm_host_dictionary_new
#define dictobj_findregistered_retain kelm_host_dictobj_findregistered_retain
#define dictobj_release kelm_host_dictobj_release
#define object_post kelm_host_object_post
#define object_error kelm_host_object_error
#define systhread_ismainthread kelm_host_systhread_ismainthread
#define systhread_istimerthread kelm_host_systhread_istimerthread
#define qelem_new kelm_host_qelem_new
#define qelem_set kelm_host_qelem_set
#define qelem_free kelm_host_qelem_free
#define locatefile_extended kelm_host_locatefile_extended
#define typelist_make kelm_host_typelist_make
#define path_toabsolutesystempath kelm_host_path_toabsolutesystempath
#define path_nameconform kelm_host_path_nameconform
#define path_frompathname kelm_host_path_frompathname
#define path_createfolder kelm_host_path_createfolder
#define path_getmoddate kelm_host_path_getmoddate
#define path_getfilemoddate kelm_host_path_getfilemoddate
